#pragma once

#include "recording/RecordingConversion.h"
#include "system/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::recording {

// What start-up found of a recording that a crash or a power cut interrupted.
struct RecoveryOutcome {
    enum class Kind {
        None,      // no temporary WAV file was left
        Removed,   // it held no sound at all and was deleted; `message` says that nothing was kept
        Converted, // it was repaired and converted; conversion.mp3Path is the recording
        Kept,      // it was repaired but could not be converted; conversion.keptWavPath holds it
        Untouched, // it could not be repaired (not a file, unreadable); `message` says why
    };
    Kind kind = Kind::None;
    std::int32_t seconds = 0;     // the whole seconds of sound recovered
    std::uint32_t soundBytes = 0; // all of it, a last part of a second included
    ConversionOutcome conversion;
    std::string message; // for the user, for Removed, Kept and Untouched
};

// Gives a temporary WAV file the header that its length calls for: every whole sample after the
// 44 header bytes (a last part of a second included; an odd last byte is cut off), at most as
// many as a 32-bit data size can count. Returns the bytes of sound, or the system's reason when
// the file cannot be read, written or cut (NotRegularFile when it is no plain file, which is
// never opened in a way that waits or follows a link).
platform::Result<std::uint32_t> RepairWavHeader(const platform::FolderHandle& folder,
                                                std::string_view wavName);

// Looks for the temporary WAV file in `storageFolder` (UTF-8) that a recording which never
// stopped leaves behind with its placeholder header. One without any sound is deleted (and the
// message says that nothing of that recording could be kept); any other is repaired, to its
// real length, and converted like a stopped recording, under the name of the
// file's last modification time, and deleted once converted.
// What a kill during the end of a recording leaves is finished too: a temporary MP3 file (of
// the live encoder or of a conversion, complete or not) is removed and the WAV file converted
// again; a WAV file whose sound already has its complete MP3 file (the note says which) is
// deleted, and that file is the recovered recording (Converted), so there is never a second copy.
// Every file is reached relative to the storage folder held for the recovery, as a save does
// (no link followed, no FIFO waited on, entries in the way moved aside).
// `hook` is passed to the conversion (tests). Called at start-up, before the list is first
// filled, and before a recording starts, on the window thread. A recording converted again keeps
// the markers of its journal (MarkerJournalPath); the journal goes with its WAV file.
RecoveryOutcome RecoverLeftoverRecording(std::string_view storageFolder, std::int32_t bitrateKbps,
                                         const SaveHook& hook = {});

} // namespace corvane::recording
