#pragma once

#include "system/Result.h"
#include "recording/RecordingConversion.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::recording {

// What start-up found of a recording that a crash or a power cut interrupted.
struct RecoveryOutcome {
    enum class Kind {
        None,      // no temporary WAV file was left
        Removed,   // it held no whole second of sound and was deleted
        Converted, // it was repaired and converted; conversion.mp3Path is the recording
        Kept,      // it was repaired but could not be converted; conversion.keptWavPath holds it
        Untouched, // it could not be repaired (not a file, unreadable); `message` says why
    };
    Kind kind = Kind::None;
    std::int32_t seconds = 0;
    ConversionOutcome conversion;
    std::string message; // for the user, for Kept and Untouched
};

// Gives a temporary WAV file the header that its length calls for: the whole seconds of sound
// after the 44 header bytes (a trailing part of a second is cut off), at most as many as a
// 32-bit data size can count. Returns the seconds, or the system's reason when the file cannot
// be read, written or cut (NotRegularFile when it is no plain file).
platform::Result<std::int32_t> RepairWavHeader(const std::string& wavPath);

// Looks for the temporary WAV file in `storageFolder` (UTF-8) that a recording which never
// stopped leaves behind with its placeholder header. One without a whole second of sound is
// deleted; any other is repaired and converted like a stopped recording, under the name of the
// file's last modification time, and deleted once converted.
// What a kill during the end of a recording leaves is finished too: a temporary MP3 file (of
// the live encoder or of a conversion, complete or not) is removed and the WAV file converted
// again; a WAV file whose sound already has its complete MP3 file (the note says which) is
// deleted, and that file is the recovered recording (Converted), so there is never a second copy.
// `hook` is passed to the conversion (tests). Called at start-up, before the list is first
// filled, and before a recording starts, on the window thread. A recording converted again keeps
// the markers of its journal (MarkerJournalPath); the journal goes with its WAV file.
RecoveryOutcome RecoverLeftoverRecording(std::string_view storageFolder, std::int32_t bitrateKbps,
                                         const SaveHook& hook = {});

} // namespace corvane::recording
