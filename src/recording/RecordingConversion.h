#pragma once

#include "conversion/ConversionFailure.h"
#include "system/FolderHandle.h"
#include "system/SystemTime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::recording {

class LiveMp3Writer;

// The moments at which a finished recording is saved, in this order, for tests that stop the
// program at each of them. A kill at any of them leaves, after the recovery at the next start,
// exactly one complete copy of the recording.
enum class SaveStep {
    Mp3HalfWritten, // the live MP3 holds every second, but not the flush
    Mp3Complete,    // the MP3 file under its temporary name is complete and on the disk
    Mp3Tagged,      // its copy with the recording's markers is complete and on the disk, not
                    // yet in its place (only for a recording with markers)
    Mp3Renamed,     // it has the recording's name (and the folder is synced)
    WavDeleting,    // just before the WAV file is deleted
    WavDeleted,     // after it is deleted
};
using SaveHook = std::function<void(SaveStep)>;

// What became of a finished WAV file.
struct ConversionOutcome {
    bool converted = false;
    std::string mp3Path;     // the new recording, when converted
    std::string keptWavPath; // where the sound is kept, when not converted; empty when the WAV
                             // file itself is gone (its folder was removed meanwhile)
    // Where the markers of a recording kept as a WAV file are kept (KeptMarkersPath), when it
    // had markers and they could be kept; empty otherwise.
    std::string keptMarkersPath;
    std::string wavPath;     // the WAV file that was converted
    std::string diagnostics; // the converter's lines (also written to standard error)
    conversion::ConversionFailure failure = conversion::ConversionFailure::None; // why not
    bool live = false;   // the MP3 file is the live encoder's, not a conversion of the WAV file
    int systemError = 0; // the errno value of a failed create or write, when known
    // Where the storage folder is now, when it was renamed or moved during the recording: the
    // recording was saved there (the paths above name it there).
    std::string folderMovedTo;
    // Entries that stood at a working name ("wav.mp3.part", "wav.saved") and were no regular
    // file: moved aside, untouched, under these names in the storage folder.
    std::vector<std::string> movedAside;
    // For the user, when the recording has markers that could not be written into its MP3 file
    // (saved without them): what happened and why. Empty otherwise.
    std::string markersProblem;
};

// Converts the finished temporary WAV file into the MP3 file of a recording stopped at `stopTime`
// in `storageFolder` (UTF-8), under a name that replaces no file. On success the WAV file is
// deleted. Otherwise the sound is kept: the WAV file is renamed to the recording's name with
// ".wav" (so the next recording cannot empty it), or stays where it is if even that fails. The
// markers of a WAV file renamed so go beside it (the journal renamed to KeptMarkersPath).
// A WAV file that is no longer there (its folder was removed during the recording) keeps
// nothing: keptWavPath is empty then.
//
// Every file is made, renamed and removed relative to the folder, held open for the save: no
// name is followed through a link, nothing waits on a FIFO, and an entry of a working name that
// is no regular file is moved aside (FolderHandle::CreateReplacing), never written through.
// The markers made during the recording (the journal, kMarkerJournalName) go into the MP3 file's
// tag before it takes its name: a tagged copy is written and synced (kTaggedMp3Name), then
// renamed over the temporary MP3 file. When that fails the recording is saved without them
// (markersProblem).
// The end is atomic: the MP3 file is written under TemporaryMp3Path and synced; the note
// (SavedNotePath) names the file it will become and the WAV file it holds the sound of; it is
// renamed (never over another file) and the folder synced; only then is the WAV file deleted,
// and the note and the markers' journal after it. A kill at any moment leaves either the WAV
// file alone (with a temporary MP3 file, complete or not, and perhaps its tagged copy, that the
// recovery removes), or the named MP3 with the WAV file and the note (the recovery deletes the
// WAV file then), or the named MP3 alone.
// The calling thread (the window thread) waits for the whole conversion, which runs on every
// core.
ConversionOutcome ConvertRecording(const std::string& wavPath, const platform::SystemTime& stopTime,
                                   std::string_view storageFolder, std::int32_t bitrateKbps,
                                   const SaveHook& hook = {});

// Saves a finished recording: when `live` is given and holds the whole recording
// (`liveComplete`, see Recorder::LiveSinkComplete), its MP3 file is finished and takes the
// recording's name in the same atomic steps as a conversion, which costs only the last second
// and the flush; otherwise, or when that fails, the WAV file is converted as by ConvertRecording.
// `live` is finished or discarded either way. Window thread.
// The same in the folder held for the recording (its "wav.wav"), whatever its path is by now:
// a folder renamed or moved during the recording still receives the recording, and the
// outcome names it where it is (folderMovedTo).
ConversionOutcome SaveRecording(const platform::FolderHandle& folder, LiveMp3Writer* live,
                                bool liveComplete, const platform::SystemTime& stopTime,
                                std::int32_t bitrateKbps, const SaveHook& hook = {});
ConversionOutcome SaveRecording(const std::string& wavPath, LiveMp3Writer* live, bool liveComplete,
                                const platform::SystemTime& stopTime,
                                std::string_view storageFolder, std::int32_t bitrateKbps,
                                const SaveHook& hook = {});

// What a note left by a kill during the end of a recording says, when it is about the WAV file
// of `storageFolder` as it is now: the path of the complete MP3 file that holds its sound. Empty
// when there is no note, the note is about another WAV file, or its MP3 file is not there.
std::string SavedMp3OfWav(std::string_view storageFolder);
std::string SavedMp3OfWav(const platform::FolderHandle& folder);

// The message for the user when a recording could not be converted, in plain words: what
// happened (from outcome.failure; the converter's own lines stay on standard error), where the
// sound is kept (the WAV file's name and its folder) or that it is lost, and what to do.
std::string DescribeFailedConversion(const ConversionOutcome& outcome, std::int32_t bitrateKbps);

} // namespace corvane::recording
