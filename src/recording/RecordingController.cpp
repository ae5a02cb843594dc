#include "recording/RecordingController.h"

#include "conversion/WavToMp3.h"
#include "markers/MarkerJournal.h"
#include "recording/RecordingConversion.h"
#include "recording/RecordingPaths.h"
#include "recording/StorageAdvice.h"
#include "recording/WavRecovery.h"
#include "resources/ResourceIds.h"
#include "settings/TimeLimit.h"
#include "system/FileReplace.h"
#include "system/Files.h"
#include "system/Text.h"
#include "system/WavFormat.h"
#include "ui/BusyCursor.h"

namespace corvane::recording {

namespace {

constexpr std::u16string_view kCaption = u"Corvane(c)";
constexpr std::int32_t kCaptureRate = platform::wav::kSamplesPerSecond;
// A recording without a time limit stops while this much more of it still fits on the disk.
constexpr std::uint64_t kReserveSeconds = 60;

// Recordings are made only in a folder that exists: a storage folder text that names none (a
// bare prefix, or a folder since removed) would scatter files that the list does not show.
bool IsFolder(const std::string& folder)
{
    return !folder.empty() && platform::IsPathSeparator(folder.back()) &&
           platform::IsFolder(folder);
}

// The reason a lower level gave, for a sentence built here.
std::string Reason(const std::optional<platform::Error>& error)
{
    return error ? error->message : std::string();
}

// What the save moved out of its way, for the user to look at; empty when nothing.
std::string MovedAsideText(const std::vector<std::string>& movedAside)
{
    if (movedAside.empty()) {
        return {};
    }
    std::string names;
    for (const std::string& name : movedAside) {
        names += (names.empty() ? "\"" : ", \"") + name + "\"";
    }
    return "Something that was not a file of this program stood in the way of the recording's "
           "working files in the storage folder; it was moved aside, untouched, as " +
           names + ". Remove it if you do not know it.\n\n";
}

// A length of sound in words, to a tenth of a second: "3 seconds", "1.5 seconds".
std::string SecondsInWords(std::uint32_t soundBytes)
{
    constexpr std::uint64_t kSecondBytes = 88200;
    const std::uint64_t tenths = (std::uint64_t{soundBytes} * 10 + kSecondBytes / 2) / kSecondBytes;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) {
        text += "." + std::to_string(tenths % 10);
    }
    return text + (tenths == 10 ? " second" : " seconds");
}

} // namespace

RecordingController::RecordingController(ui::Dialog& window, ui::MessageBoxes& messages,
                                         Recorder& recorder, StatusText& status,
                                         const settings::SettingsRecord& settings,
                                         ui::RefreshRequest listRefresh,
                                         const platform::Clock& clock)
    : window_(window), messages_(messages), recorder_(recorder), status_(status),
      settings_(settings), listRefresh_(listRefresh), clock_(clock), roomQuery_(platform::FreeSpace)
{
}

void RecordingController::ToggleRecording()
{
    if (RecordingActive_) {
        Stop();
    } else {
        Start();
    }
}

void RecordingController::Start()
{
    savedMp3Path_.clear();
    markers_ = {};
    const std::string folder = settings_.StorageFolderPath();
    const std::string wavPath = TemporaryWavPath(folder);
    if (!IsFolder(folder)) {
        listRefresh_.Request(); // the list follows the folder: it empties when the folder has gone
        Tell("The storage folder \"" + DisplayPath(folder) +
             "\" does not exist, so nothing can be recorded.\n\nCreate the folder, or choose "
             "another one in Options, then start the recording again.");
        return;
    }
    if (!SaveEarlierRecording(folder, wavPath)) {
        return;
    }
    const std::int32_t bitrate = settings_.bitrateKbps;
    if (!conversion::CanEncode(bitrate, kCaptureRate)) {
        Tell("The bitrate " + std::to_string(bitrate) +
             " kbit/s set in Options cannot be encoded as MP3, so this recording will be kept "
             "as a WAV file when it stops.\n\nChoose a bitrate from the list in Options to get "
             "MP3 files.");
    }

    const std::u16string inputNotice =
        inputRouting_ != nullptr ? inputRouting_->PrepareRecording() : std::u16string();
    RecordingActive_ = true;
    window_.ShowControl(res::IDC_STATUS_LABEL, true);
    const auto held = platform::FolderHandle::Open(folder);
    recordingFolder_ = held ? held.value() : platform::FolderHandle();
    recordingBitrate_ = bitrate;
    const std::int32_t limit = preferences_ != nullptr ? settings::StoredTimeLimit(*preferences_)
                                                       : settings::kDefaultTimeLimitSeconds;
    unlimited_ = limit == settings::kNoTimeLimit;
    recorder_.SetTimeLimit(unlimited_ ? Recorder::kLongestSeconds : limit);
    // Without a live encoder the recording is converted at Stop, as it always could be.
    auto live = LiveMp3Writer::Open(recordingFolder_, std::string(kTemporaryMp3Name), bitrate);
    live_ = live ? std::move(live.value()) : nullptr;
    recorder_.SetTakeFilter(takeFilter_);
    const bool fileReady =
        recorder_.BeginRecording(recordingFolder_, kTemporaryWavName, live_.get());
    if (!fileReady || recorder_.CaptureResult() != Recorder::kCaptureRunning) {
        recorder_.FinishRecording();
        live_.reset();
        if (fileReady) {
            (void)recordingFolder_.Remove(kTemporaryWavName); // ours, and holds only a header
        }
        recordingFolder_ = {};
        RecordingActive_ = false;
        window_.ShowControl(res::IDC_STATUS_LABEL, false);
        const std::optional<platform::Error> fileError = recorder_.FileError();
        if (!fileReady && fileError && fileError->code == platform::ErrorCode::Busy) {
            Tell("The recording could not start: the file \"" + DisplayPath(wavPath) +
                 "\" is in use by another running Corvane; stop its recording first.");
        } else if (!fileReady) {
            Tell("The recording could not start: the file \"" + DisplayPath(wavPath) +
                 "\" could not be written (" + Reason(fileError) + ").\n\n" +
                 StorageAdvice(fileError ? fileError->systemError : 0) +
                 ", then start the recording again.");
        } else {
            Tell("The recording could not start: the sound input could not be opened (" +
                 Reason(recorder_.CaptureError()) +
                 ").\n\nCheck that a microphone is connected and that the sound server "
                 "(PipeWire or PulseAudio) is running, then try again.");
        }
        return;
    }
    window_.SetText(res::IDC_RECORD_BUTTON, u"Stop Record");
    window_.SetText(res::IDC_STATUS_LABEL, u"0");
    status_.Set(u"0");
    std::u16string notice = inputNotice;
    if (live_ && !live_->MovedAside().empty()) {
        notice += std::u16string(notice.empty() ? u"" : u" ") +
                  platform::Utf8ToUtf16("\"" + std::string(kTemporaryMp3Name) +
                                        "\" in the storage folder was not a file of this program; "
                                        "it has been moved aside as \"" +
                                        live_->MovedAside() + "\".");
    }
    // What an earlier recording left was saved with it (SaveEarlierRecording); begin afresh.
    const platform::Result<> journal = markers::MarkerJournal(MarkerJournalPath(folder)).Begin();
    if (!journal) {
        notice += std::u16string(notice.empty() ? u"" : u" ") +
                  u"Markers cannot be kept for this recording: the file \"" +
                  platform::Utf8ToUtf16(DisplayPath(MarkerJournalPath(folder))) +
                  u"\" cannot be written (" + platform::Utf8ToUtf16(journal.message()) + u").";
    }
    window_.ShowNotice(notice);
    ShowPauseState();
}

void RecordingController::TogglePause()
{
    if (!RecordingActive_) {
        return;
    }
    if (recorder_.Paused()) {
        if (!recorder_.Resume()) {
            Stop(); // says that the sound input failed, and keeps what was recorded
            return;
        }
    } else {
        (void)recorder_.Pause(); // a device that cannot stop is caught by CheckCapture
    }
    ShowPauseState();
}

void RecordingController::ShowPauseState()
{
    const bool paused = RecordingPaused();
    const bool usable =
        RecordingActive_ && (paused || recorder_.SecondsRecorded() < recorder_.TimeLimit());
    window_.SetText(res::IDC_PAUSE_BUTTON, paused ? u"Resume" : u"Pause");
    window_.EnableControl(res::IDC_PAUSE_BUTTON, usable);
    window_.ShowControl(res::IDC_PAUSE_BUTTON, RecordingActive_);
    window_.SetMenuItem(res::ID_FILE_PAUSERECORDING,
                        paused ? u"&Resume Recording" : u"&Pause Recording", usable);
}

std::optional<std::size_t> RecordingController::AddMarker()
{
    if (!RecordingActive_) {
        return std::nullopt;
    }
    const std::uint32_t ms = recorder_.RecordedMilliseconds();
    const std::size_t index = markers_.Add(ms);
    const platform::Result<> kept =
        markers::MarkerJournal(recordingFolder_.PathOf(kMarkerJournalName)).Append(ms);
    if (!kept) {
        window_.ShowNotice(
            u"The marker cannot be kept: the file \"" +
            platform::Utf8ToUtf16(DisplayPath(recordingFolder_.PathOf(kMarkerJournalName))) +
            u"\" cannot be written (" + platform::Utf8ToUtf16(kept.message()) + u").");
    }
    return index;
}

// The temporary WAV file outlives a Stop only when the conversion failed and the file could not
// even be renamed (a folder that takes no new files): it holds that recording, which a new one
// would empty. It is converted, or kept under its own name, first; if it cannot be moved out of
// the way, the new recording does not start.
bool RecordingController::SaveEarlierRecording(const std::string& folder,
                                               const std::string& wavPath)
{
    if (!platform::PathExists(wavPath)) {
        return true;
    }
    RecoveryOutcome outcome;
    {
        ui::BusyCursor busy;
        outcome = recording::RecoverLeftoverRecording(folder, settings_.bitrateKbps);
    }
    listRefresh_.Request();
    if (outcome.kind == RecoveryOutcome::Kind::Untouched) {
        Tell("The recording could not start. " + outcome.message);
        return false;
    }
    if (platform::PathExists(wavPath)) {
        Tell("The recording could not start: \"" + DisplayPath(wavPath) +
             "\" holds the sound of an earlier recording that could not be converted or moved, "
             "and a new recording would overwrite it.\n\nMove that file out of the storage "
             "folder, or make sure the folder can be written to, then start the recording again.");
        return false;
    }
    if (outcome.kind == RecoveryOutcome::Kind::Converted) {
        Tell("The sound of an earlier recording, left in \"" + DisplayPath(wavPath) +
             "\", has been converted to \"" + DisplayPath(outcome.conversion.mp3Path) + "\".");
    } else if (outcome.kind == RecoveryOutcome::Kind::Kept) {
        Tell(DescribeFailedConversion(outcome.conversion, settings_.bitrateKbps));
    }
    return true;
}

void RecordingController::Stop(const std::string& reason)
{
    RecordingActive_ = false;
    window_.ShowNotice(u"");
    window_.SetText(res::IDC_RECORD_BUTTON, u"Start Record");
    window_.SetText(res::IDC_STATUS_LABEL, u"0");
    window_.ShowControl(res::IDC_STATUS_LABEL, false);
    ShowPauseState();
    const platform::SystemTime stopTime = clock_.LocalTime();
    const bool waited = recorder_.TakePhase() == TakeFilter::Phase::Waiting;
    if (recorder_.FinishRecording() == 0 && waited) {
        // The take never began: there is nothing to keep, and no file is made.
        live_.reset(); // removes its unfinished file
        (void)recordingFolder_.Remove(kTemporaryWavName);
        recordingFolder_ = {};
        status_.Set(u"");
        if (const auto captureError = recorder_.CaptureError()) {
            Tell("The sound input failed while the recording waited for speech (" +
                 captureError->message + "); nothing was recorded.");
        }
        return;
    }
    status_.Set(u"->Mp3");

    // The live MP3 was made at the bitrate of the start; a conversion takes today's.
    const bool liveComplete =
        live_ && recorder_.LiveSinkComplete() && recordingBitrate_ == settings_.bitrateKbps;
    const std::int32_t bitrate = settings_.bitrateKbps;
    ConversionOutcome outcome;
    {
        ui::BusyCursor busy;
        outcome = SaveRecording(recordingFolder_, live_.get(), liveComplete, stopTime, bitrate);
    }
    live_.reset();
    recordingFolder_ = {};
    savedMp3Path_ = outcome.converted ? outcome.mp3Path : std::string();
    listRefresh_.Request();
    status_.Set(u"");

    std::string problems = reason.empty() ? std::string() : reason + "\n\n";
    const std::string saved = outcome.converted ? outcome.mp3Path : outcome.keptWavPath;
    if (!outcome.folderMovedTo.empty() && !saved.empty()) {
        problems += "The storage folder was renamed or moved during the recording; the recording "
                    "is saved in it at its new place, as \"" +
                    DisplayPath(saved) +
                    "\".\n\nChoose that folder in Options to see it in the list.\n\n";
    }
    problems += MovedAsideText(outcome.movedAside);
    // Where the conversion could keep nothing, its own message says the sound is lost.
    const bool kept = outcome.converted || !outcome.keptWavPath.empty();
    if (const auto captureError = recorder_.CaptureError()) {
        problems += "The sound input failed during the recording (" + captureError->message +
                    (kept ? "); the sound recorded until then is kept.\n\n" : ").\n\n");
    }
    if (const auto fileError = recorder_.FileError()) {
        problems += "Writing the recording failed (" + fileError->message +
                    (kept ? "); the sound written until then is kept. " : "). ") +
                    StorageAdvice(fileError->systemError) + ", before the next recording.\n\n";
    }
    if (!outcome.converted) {
        problems += DescribeFailedConversion(outcome, bitrate);
    }
    // Markers lost are no reason for a box: the sound is saved; the window says it.
    if (!outcome.markersProblem.empty()) {
        window_.ShowNotice(platform::Utf8ToUtf16(outcome.markersProblem));
    }
    while (!problems.empty() && problems.back() == '\n') {
        problems.pop_back();
    }
    if (!problems.empty()) {
        Tell(problems);
    }
}

void RecordingController::CheckCapture()
{
    // Sound that can no longer reach the file is lost while the user speaks on: stop now.
    const bool deviceFailed =
        recorder_.CaptureResult() == Recorder::kCaptureRunning && recorder_.CaptureError();
    if (RecordingActive_ && (deviceFailed || recorder_.FileError())) {
        Stop();
    } else if (RecordingActive_ && unlimited_) {
        if (const std::string reason = UnlimitedStopReason(); !reason.empty()) {
            Stop(reason);
        }
    }
    if (RecordingActive_) {
        ShowPauseState(); // a recording that reached its limit can no longer pause
    }
}

std::string RecordingController::UnlimitedStopReason() const
{
    const std::int32_t seconds = recorder_.SecondsRecorded();
    if (seconds >= recorder_.TimeLimit()) {
        return "The recording has been stopped and saved: it holds " + std::to_string(seconds) +
               " seconds (about 13.5 hours), the most a recording can hold.";
    }
    // Where the folder is now, should it have been moved during the recording.
    const platform::Result<std::uint64_t> room =
        roomQuery_(recordingFolder_.CurrentPath().value_or(recordingFolder_.Path()));
    if (!room) {
        return {};
    }
    // What a second takes: the WAV file's bytes and the MP3 file's; where there is no live MP3
    // file the whole MP3 file is written at Stop.
    const bool encodes = conversion::CanEncode(recordingBitrate_, kCaptureRate);
    const std::uint64_t mp3PerSecond =
        encodes ? static_cast<std::uint64_t>(recordingBitrate_) * 1000 / 8 : 0;
    std::uint64_t needed = kReserveSeconds * (platform::wav::kBytesPerSecond + mp3PerSecond);
    if (live_ == nullptr) {
        needed += static_cast<std::uint64_t>(seconds) * mp3PerSecond;
    }
    if (room.value() >= needed) {
        return {};
    }
    return "The recording has been stopped and saved after " + std::to_string(seconds) +
           " seconds: the disk of the storage folder \"" + DisplayPath(recordingFolder_.Path()) +
           "\" has room for less than a minute more.\n\nFree some space on that disk, or choose "
           "a storage folder on another one in Options, before the next recording.";
}

void RecordingController::FinishBeforeExit()
{
    if (RecordingActive_) {
        Stop();
    }
}

void RecordingController::FinishUnattended(const std::function<void(const std::string&)>& report)
{
    unattendedReport_ = report;
    FinishBeforeExit();
    unattendedReport_ = nullptr;
}

void RecordingController::RecoverLeftoverRecording()
{
    RecoveryOutcome outcome;
    {
        ui::BusyCursor busy;
        const std::string folder = settings_.StorageFolderPath();
        outcome = recording::RecoverLeftoverRecording(folder, settings_.bitrateKbps);
        (void)platform::RemoveLeftoverReplacements(folder, ".mp3", platform::ProcessStartSeconds());
    }
    if (outcome.kind == RecoveryOutcome::Kind::Converted) {
        listRefresh_.Request();
        Tell(MovedAsideText(outcome.conversion.movedAside) + "A recording that was interrupted (" +
             SecondsInWords(outcome.soundBytes) + ") has been recovered as \"" +
             DisplayPath(outcome.conversion.mp3Path) + "\".");
    } else if (!outcome.message.empty()) {
        listRefresh_.Request();
        Tell(outcome.message);
    }
}

void RecordingController::Tell(const std::string& text)
{
    if (unattendedReport_) {
        unattendedReport_(text);
        return;
    }
    messages_.Warn(&window_, platform::Utf8ToUtf16(text), kCaption);
}

} // namespace corvane::recording
