#include "recording/Recorder.h"

#include "system/Files.h"
#include "system/WavFormat.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace corvane::recording {
namespace {

using platform::CaptureBlock;
using platform::CaptureMessage;

constexpr std::uint32_t kHeaderBytes = platform::wav::kHeaderBytes;

std::span<const std::byte> BytesOf(const WavHeaderBytes& header)
{
    return std::as_bytes(std::span(header));
}

// The count in decimal digits, without allocating.
std::u16string_view FormatCount(std::int32_t value, std::array<char16_t, 12>& digits)
{
    std::size_t start = digits.size();
    auto rest = static_cast<std::uint32_t>(value);
    do {
        digits[--start] = static_cast<char16_t>(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    return std::u16string_view(digits.data() + start, digits.size() - start);
}

} // namespace

Recorder::Recorder(platform::CaptureDevice& device, StatusText& status,
                   std::function<void()> closePlayer, WavFileCalls fileCalls)
    : device_(device), status_(status), closePlayer_(std::move(closePlayer)),
      wavWriter_(std::move(fileCalls))
{
}

Recorder::~Recorder()
{
    if (active_) {
        FinishRecording();
    }
    device_.SetPeriodTap(nullptr);
}

void Recorder::SetTimeLimit(std::int32_t seconds)
{
    nextLimit_ = std::clamp(seconds, 1, kLongestSeconds);
}

bool Recorder::BeginRecording(const std::string& wavPath, SoundSink* liveSink)
{
    const auto [folderText, name] = platform::SplitFolderAndName(wavPath);
    auto folder = platform::FolderHandle::Open(folderText);
    return BeginRecording(folder ? folder.value() : platform::FolderHandle(), name, liveSink);
}

bool Recorder::BeginRecording(const platform::FolderHandle& folder, std::string_view name,
                              SoundSink* liveSink)
{
    if (active_) {
        FinishRecording();
    }
    {
        std::lock_guard lock(mutex_);
        SecondsRecorded_ = firstSoundSecond_ = secondsRead_ = 0;
        capturing_ = stopping_ = paused_ = retime_ = false;
        assembled_ = 0;
        limit_ = nextLimit_;
    }
    deviceFailed_ = false;
    secondsDropped_ = 0;
    liveComplete_ = false;
    captureResult_ = 0;
    captureError_.reset();
    fileError_.reset();
    active_ = true;
    meter_.Reset();

    if (closePlayer_) {
        closePlayer_();
    }

    if (!folder.Held()) {
        fileError_ = platform::ErrnoError(ENOENT, platform::ErrorCode::NotFound);
        return false;
    }
    platform::Result<int> opened = folder.CreateNew(name);
    if (!opened && opened.code() == platform::ErrorCode::AlreadyExists) {
        opened = folder.OpenExisting(name, platform::OpenFor::Update);
    }
    if (!opened) {
        fileError_ = opened.error();
        return false;
    }
    const int fd = opened.value();
    // The lock, held until the file is closed, keeps a second running program from emptying a
    // recording in progress (or recovering it as a leftover).
    if (!platform::TryLockExclusive(fd)) {
        fileError_ = platform::MakeError(platform::ErrorCode::Busy,
                                         "it is in use by another running Corvane");
        (void)platform::CloseDescriptor(fd);
        return false;
    }
    platform::Result<> headed = platform::Truncate(fd, 0);
    if (headed) {
        headed = platform::WriteAt(fd, BytesOf(WavHeaderImage_), 0);
    }
    if (headed) {
        headed = platform::SeekTo(fd, kHeaderBytes);
    }
    if (!headed) {
        fileError_ = headed.error();
        (void)platform::CloseDescriptor(fd);
        return false;
    }
    // Room for every second of a recording (and the partly filled last one), so no sink ever
    // has to drop one.
    const std::size_t capacity = static_cast<std::size_t>(limit_) + 2;
    wavWriter_.Begin(fd, kHeaderBytes);
    wavWorker_.emplace(wavWriter_, kBlockBytes, capacity);
    wavWorker_->Start();
    if (liveSink != nullptr) {
        liveWorker_.emplace(*liveSink, kBlockBytes, capacity, liveBacklogLimit_);
        liveWorker_->Start();
    }
    if (nextFilter_ != nullptr) {
        stage_.emplace(*nextFilter_, static_cast<SoundSink&>(*this));
        stageWorker_.emplace(*stage_, kBlockBytes, capacity);
        stageWorker_->Start();
        filter_ = nextFilter_;
    }
    {
        std::lock_guard lock(mutex_);
        WavFile_ = fd;
        capturing_ = true;
    }
    OpenCaptureDevice();
    return true;
}

int Recorder::OpenCaptureDevice()
{
    CaptureHeader_ = CaptureBlock{CaptureBuffer_.data(), kBlockBytes, 0, 0, 0, 0};
    device_.SetPeriodTap(&meter_);
    if (const auto opened = device_.Open(platform::CaptureFormat{}, &Recorder::OnCaptureBlock,
                                         reinterpret_cast<std::uintptr_t>(this));
        !opened) {
        captureError_ = opened.error();
        return captureResult_ = kOpenFailed;
    }
    deviceOpen_ = true;
    // An unprepared block makes the next step fail, which reports it.
    (void)device_.Prepare(CaptureHeader_);
    if (const auto queued = device_.AddBuffer(CaptureHeader_); !queued) {
        captureError_ = queued.error();
        return captureResult_ = kQueueFailed;
    }
    if (const auto started = device_.Start(); !started) {
        captureError_ = started.error();
        return captureResult_ = kStartFailed;
    }
    return captureResult_ = kCaptureRunning;
}

void Recorder::OnCaptureBlock(platform::CaptureDevice& device, CaptureMessage message,
                              std::uintptr_t instance, CaptureBlock* block,
                              std::uint32_t bytesFilled)
{
    auto* self = reinterpret_cast<Recorder*>(instance);
    if (self == nullptr) {
        return;
    }
    if (message == CaptureMessage::Error) {
        self->deviceFailed_ = true;
        return;
    }
    if (message != CaptureMessage::Data) {
        return;
    }
    self->HandleBlock(device, block, bytesFilled);
}

void Recorder::HandleBlock(platform::CaptureDevice& device, CaptureBlock* block,
                           std::uint32_t bytesFilled)
{
    std::lock_guard lock(mutex_);
    if (!capturing_ || block != &CaptureHeader_ || wavWriter_.Failed()) {
        return;
    }
    if (SecondsRecorded_ >= limit_) {
        status_.Set(u"Time Limit");
        return;
    }
    const std::uint32_t filled = std::min(bytesFilled, kBlockBytes);
    const bool queueAgain = !stopping_ && !paused_;
    if (filled == 0) {
        if (queueAgain) {
            (void)device.AddBuffer(CaptureHeader_);
        }
        return;
    }
    std::copy_n(CaptureBuffer_.begin(), filled, CopyBuffer_.begin());
    if (queueAgain) {
        CaptureHeader_.bytesRecorded = 0;
        (void)device.AddBuffer(CaptureHeader_);
    }
    // Only the whole seconds that capture reads on time the arrival: the partly filled block
    // that a pause or Stop hands back ends early.
    const bool onTime = filled == kBlockBytes && !stopping_;
    if (stageWorker_) {
        // The stage takes the sound as it was read, in any lengths (so a pause joins there too);
        // it completes the last second itself.
        (void)stageWorker_->Push(std::span(CopyBuffer_).first(filled));
        if (onTime) {
            TimeArrival(++secondsRead_);
        }
        return;
    }
    const std::int32_t counted = SecondsRecorded_;
    if (filled == kBlockBytes && assembled_ == 0) {
        HandOnLocked(CopyBuffer_);
    } else {
        // A block handed back partly filled by a pause or a stop: what was said is kept, and
        // completed by what follows the pause (or, at the end, by silence).
        AppendLocked(std::span<const std::byte>(CopyBuffer_).first(filled));
    }
    if (onTime && SecondsRecorded_ != counted) {
        TimeArrival(SecondsRecorded_);
    }
}

void Recorder::AppendLocked(std::span<const std::byte> piece)
{
    while (!piece.empty() && SecondsRecorded_ < limit_) {
        const std::size_t part = std::min<std::size_t>(piece.size(), kBlockBytes - assembled_);
        std::copy_n(piece.begin(), part, SecondBuffer_.begin() + assembled_);
        assembled_ += static_cast<std::uint32_t>(part);
        piece = piece.subspan(part);
        if (assembled_ == kBlockBytes) {
            assembled_ = 0;
            HandOnLocked(SecondBuffer_);
        }
    }
}

bool Recorder::Write(std::span<const std::byte> second)
{
    std::lock_guard lock(mutex_);
    if (!wavWorker_ || wavWriter_.Failed()) {
        return false;
    }
    if (SecondsRecorded_ >= limit_) {
        status_.Set(u"Time Limit");
        return false;
    }
    HandOnLocked(second);
    return true;
}

void Recorder::HandOnLocked(std::span<const std::byte> second)
{
    // The writers copy the second and return at once; the disk is never waited for here.
    if (!wavWorker_->Push(second)) {
        return; // the file can take no more (disk full): not counted, FileError() says why
    }
    if (liveWorker_) {
        liveWorker_->Push(second); // one that fails or gives up is left out at Stop
    }
    ++SecondsRecorded_;
    if (firstSoundSecond_ == 0 && LevelMeter::HasSound(second)) {
        firstSoundSecond_ = SecondsRecorded_;
    }
    if (SecondsRecorded_ == limit_) {
        // The device reads on until Stop, but none of it is kept: the meter must not show it.
        meter_.Hold();
    }
    std::array<char16_t, 12> digits;
    status_.Set(FormatCount(SecondsRecorded_, digits));
}

bool Recorder::Pause()
{
    {
        std::lock_guard lock(mutex_);
        if (!capturing_ || stopping_ || paused_ || captureResult_ != kCaptureRunning ||
            SecondsRecorded_ >= limit_) {
            return false;
        }
        paused_ = true;
    }
    // The block being filled comes back before Stop returns, and is not queued again.
    if (const platform::Result<> stopped = device_.Stop(); !stopped) {
        captureError_ = stopped.error();
        std::lock_guard lock(mutex_);
        paused_ = false;
        return false;
    }
    return true;
}

bool Recorder::Resume()
{
    {
        std::lock_guard lock(mutex_);
        if (!paused_ || stopping_) {
            return false;
        }
        paused_ = false;
        retime_ = true;
    }
    // A block that held no sound at the pause stayed queued.
    platform::Result<> resumed;
    if ((CaptureHeader_.flags & CaptureBlock::kQueued) == 0) {
        CaptureHeader_.bytesRecorded = 0;
        resumed = device_.AddBuffer(CaptureHeader_);
    }
    if (resumed) {
        resumed = device_.Start();
    }
    if (!resumed) {
        captureError_ = resumed.error();
        std::lock_guard lock(mutex_);
        paused_ = true;
        return false;
    }
    return true;
}

bool Recorder::Paused() const
{
    std::lock_guard lock(mutex_);
    return paused_;
}

void Recorder::TimeArrival(std::int32_t arrived)
{
    const auto now = steadyClock_ ? steadyClock_() : std::chrono::steady_clock::now();
    if (arrived == 1 || retime_) {
        // The first second ends as it arrives; every later one should follow a second after.
        // After a pause the time is counted afresh: paused time is no dropped sound.
        firstSecondAt_ = now - std::chrono::seconds(arrived - 1);
        retime_ = false;
        return;
    }
    const auto due = firstSecondAt_ + std::chrono::seconds(arrived - 1);
    const auto behind = std::chrono::duration_cast<std::chrono::milliseconds>(now - due);
    secondsDropped_ =
        behind > kDropTolerance ? static_cast<std::int32_t>((behind.count() + 500) / 1000) : 0;
}

std::int32_t Recorder::FinishRecording()
{
    if (!active_) {
        return SecondsRecorded();
    }
    bool wasPaused = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wasPaused = paused_;
    }
    if (deviceOpen_) {
        // The device hands back the block it was filling before Stop returns; it is handed on
        // above but not queued again. A paused device has stopped already.
        if (!wasPaused) {
            (void)device_.Stop();
        }
        if (deviceFailed_ && !captureError_) {
            captureError_ = device_.Failure();
        }
        {
            std::lock_guard lock(mutex_);
            capturing_ = false;
        }
        (void)device_.Unprepare(CaptureHeader_);
        (void)device_.Close();
        deviceOpen_ = false;
    }
    int fd = -1;
    {
        // From here no block is handed on, counted or queued. The second left open is
        // completed with silence, as one more second within the limit.
        std::lock_guard lock(mutex_);
        if (assembled_ > 0 && wavWorker_ && SecondsRecorded_ < limit_) {
            std::fill(SecondBuffer_.begin() + assembled_, SecondBuffer_.end(), std::byte{0});
            assembled_ = 0;
            HandOnLocked(SecondBuffer_);
        }
        capturing_ = false;
        fd = std::exchange(WavFile_, -1);
    }
    if (stageWorker_) {
        // The stage hands its last seconds to the sinks, which are still running.
        stageWorker_->Finish();
        stageWorker_.reset();
        stage_->Finish();
        stage_.reset();
        filter_ = nullptr;
    }
    if (wavWorker_) {
        wavWorker_->Finish();
        wavWorker_.reset();
    }
    if (liveWorker_) {
        liveComplete_ = liveWorker_->Finish();
        liveWorker_.reset();
    }
    std::int32_t seconds = 0;
    {
        std::lock_guard lock(mutex_);
        if (fd >= 0 && wavWriter_.SecondsWritten() != SecondsRecorded_) {
            // Seconds that were handed on before the disk failed are not in the file.
            SecondsRecorded_ = wavWriter_.SecondsWritten();
            std::array<char16_t, 12> digits;
            status_.Set(FormatCount(SecondsRecorded_, digits));
        }
        seconds = SecondsRecorded_;
    }
    if (wavWriter_.Failed() && !fileError_) {
        fileError_ = wavWriter_.Failure();
    }
    if (wavWriter_.Failed()) {
        liveComplete_ = false; // it may hold seconds the file lost; the file is what is kept
    }
    WavHeaderImage_ = MakeWavHeader(static_cast<std::uint32_t>(seconds) * kBlockBytes);
    if (fd >= 0) {
        if (const platform::Result<> headed = platform::WriteAt(fd, BytesOf(WavHeaderImage_), 0);
            !headed && !fileError_) {
            fileError_ = headed.error();
        }
        (void)platform::CloseDescriptor(fd);
    }
    active_ = false;
    return seconds;
}

std::int32_t Recorder::SecondsRecorded() const
{
    std::lock_guard lock(mutex_);
    return SecondsRecorded_;
}

std::uint32_t Recorder::RecordedMilliseconds() const
{
    std::int64_t ms = std::int64_t{SecondsRecorded()} * 1000;
    if (meter_.Read().measured) {
        ms = std::max(ms, meter_.SamplesMeasured() * 1000 / 44100);
    }
    return static_cast<std::uint32_t>(std::min<std::int64_t>(ms, std::int64_t{TimeLimit()} * 1000));
}

bool Recorder::HoldsSound() const
{
    std::lock_guard lock(mutex_);
    // Seconds lost to a failed write are taken off the count at the end.
    return firstSoundSecond_ != 0 && firstSoundSecond_ <= SecondsRecorded_;
}

std::size_t Recorder::SinkBacklog() const
{
    std::size_t backlog = 0;
    for (const auto* worker : {&wavWorker_, &liveWorker_, &stageWorker_}) {
        if (worker->has_value()) {
            backlog = std::max(backlog, (*worker)->Backlog());
        }
    }
    return backlog;
}

TakeFilter::Phase Recorder::TakePhase() const
{
    const TakeFilter* filter = filter_.load();
    return filter != nullptr ? filter->CurrentPhase() : TakeFilter::Phase::Taking;
}

std::optional<platform::Error> Recorder::CaptureError() const
{
    if (!captureError_ && deviceFailed_) {
        return device_.Failure();
    }
    return captureError_;
}

std::optional<platform::Error> Recorder::FileError() const
{
    if (!fileError_ && wavWriter_.Failed()) {
        return wavWriter_.Failure();
    }
    return fileError_;
}

} // namespace corvane::recording
