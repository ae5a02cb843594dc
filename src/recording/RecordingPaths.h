#pragma once

#include "system/SystemTime.h"

#include <functional>
#include <string>
#include <string_view>

namespace corvane::recording {

// The names a recording works with in the storage folder, besides the recording's own.
inline constexpr std::string_view kTemporaryWavName = "wav.wav";
inline constexpr std::string_view kTemporaryMp3Name = "wav.mp3.part";
inline constexpr std::string_view kSavedNoteName = "wav.saved";
inline constexpr std::string_view kMarkerJournalName = "wav.markers";
inline constexpr std::string_view kTaggedMp3Name = "wav.mp3.tagged";

// The temporary WAV file of a recording: the storage folder text (UTF-8) followed directly by
// "wav.wav", with no separator added (the folder normally ends with "/").
std::string TemporaryWavPath(std::string_view storageFolder);

// The MP3 file of a recording being made or converted, before it takes the recording's name:
// the storage folder followed by "wav.mp3.part". The list shows "*.mp3" files only, so a file
// that is not complete is never listed.
std::string TemporaryMp3Path(std::string_view storageFolder);

// The note that says which MP3 file holds the sound of the temporary WAV file, written while a
// finished recording takes its name and removed once the WAV file is gone: the storage folder
// followed by "wav.saved".
std::string SavedNotePath(std::string_view storageFolder);

// The markers of the recording being made, one line per marker as it is made, so that the
// recovery of an interrupted recording keeps them: the storage folder followed by "wav.markers".
std::string MarkerJournalPath(std::string_view storageFolder);

// The finished MP3 file with the markers in its tag, written beside the temporary MP3 file and
// then renamed over it: the storage folder followed by "wav.mp3.tagged".
std::string TaggedMp3Path(std::string_view storageFolder);

// `time` one second later, carried into the minute, hour, day, month and year as the calendar
// says. wDayOfWeek and wMilliseconds are left as they were.
platform::SystemTime NextSecond(const platform::SystemTime& time);

// The MP3 path of a recording stopped at `time` in `storageFolder` (UTF-8) that names no existing
// file, and whose ".wav" twin (where a recording that could not be converted is kept) does not
// exist either: the name of `time`, or of the first second after it that is free. So a recording
// never replaces another, also when two stop in the same second or the clock went back. Names
// keep their 23-character form. Window thread; reads the file system.
std::string FreeRecordingPath(const platform::SystemTime& time, std::string_view storageFolder);
// The same, with `taken(path)` telling whether a path names an entry (a test of the folder the
// caller holds rather than of the path).
std::string FreeRecordingPath(const platform::SystemTime& time, std::string_view storageFolder,
                              const std::function<bool(const std::string&)>& taken);

// `mp3Path` with its ".mp3" replaced by ".wav".
std::string KeptWavPath(std::string_view mp3Path);

// Where the markers of a recording kept as the WAV file `keptWavPath` are kept: a text file beside
// it named like it with ".markers" after, of the journal's form (MarkerJournal: a time in
// milliseconds a line), which the WAV file's readers never see.
std::string KeptMarkersPath(std::string_view keptWavPath);

// A path as the user should read it in a message: a doubled separator ("//") folded to one (on
// Windows except at the start, where two name a computer on the network).
std::string DisplayPath(std::string_view path);

} // namespace corvane::recording
