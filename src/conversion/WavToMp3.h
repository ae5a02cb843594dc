#pragma once

#include "conversion/ConversionFailure.h"
#include "system/Files.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace corvane::conversion {

inline constexpr std::int32_t kConversionDone = 999; // the MP3 file has been written
inline constexpr std::int32_t kNoMp3File = 123;      // no MP3 file was made (or it was removed)

// The result of a conversion (999 or 123) and, with 123, why.
struct ConversionResult {
    std::int32_t code = kNoMp3File;
    ConversionFailure failure = ConversionFailure::None;
    int systemError = 0; // the errno value of a failed create or write, when known
};

struct ConversionOptions {
    std::FILE* diagnostics = stderr;        // where the diagnostic lines go; null for none
    std::string* diagnosticsText = nullptr; // when given, the lines are also appended to it
    // Encoder threads: 0 for one per core of the machine (at most 16), 1 for the one-core path.
    // The bytes are the same for any number.
    int threads = 0;
    // Frames per segment of the parallel path (segments begin at frame 0 and at 1 + k x this);
    // 0 for the default of 245 (about 6 s at 44,100 Hz). A sound that fits in the first segment,
    // or a WAV file that is not a plain file (a pipe), takes the one-core path. Tests use short
    // segments.
    int segmentFrames = 0;
    // How the files are opened, for a caller that opens them itself (relative to a folder it
    // holds, never through a link): when given, `openWav` and `createMp3` are called where the
    // conversion would open the WAV file and create the MP3 file, and return the stream (which
    // the conversion then owns and closes) or why it cannot be opened or made;
    // `removeMp3` is called where a partial MP3 file is removed. The paths then only name the
    // files in the messages. All three or none.
    std::function<platform::Result<platform::FileStream>()> openWav = {};
    std::function<platform::Result<platform::FileStream>()> createMp3 = {};
    std::function<void()> removeMp3 = {};
};

// Converts a 16-bit PCM WAV file into a single-channel MPEG-1 Layer III file through libshine.
// Paths are UTF-8 of any length. The WAV file is read from offset 44 to its end whatever the
// header's data size says; a 2-channel file is mixed down to one channel; the last frame is
// completed with silence. Header faults are reported on `diagnostics` as "[ERROR] %s\n" lines
// in a fixed order; those the encoder can live with let the conversion go on.
//
// Returns kConversionDone (999) when the MP3 file is complete: a bare sequence of frames whose
// lengths add up to the file's size, 0 bytes for a WAV file without samples, replacing a file of
// that name. Returns kNoMp3File (123), with a message, when no MP3 file is left:
//  - "Unable to open file", "Invalid Header" (fewer than 44 bytes);
//  - "More than 2 channels" or "No audio channels", "invalid samplerate" (not 44,100, 48,000 or
//    32,000 Hz), "invalid bitrate" (not 32..320 kbit/s of the MPEG-1 table, or a combination the
//    library cannot encode: 320 kbit/s at 44,100 Hz, 256 and 320 kbit/s at 32,000 Hz); these are
//    found before the MP3 file is created, and nothing is created;
//  - "Could not create \"%s\".\n" with the MP3 path when it cannot be created, or
//    "The MP3 file would replace the WAV file" when both paths name one file;
//  - "Unable to write the MP3 file" (disk full and the like) or "Unable to read the WAV file":
//    the partial MP3 file is removed.
// Returns only when every file it opened is closed. Each call runs an encoder of its own, so
// calls may follow one another freely, on any threads. This is the one-core path: one encoder,
// the WAV file streamed through it once.
std::int32_t EncodeWavToMp3(const std::string& mp3Path, const std::string& wavPath,
                            std::int32_t bitrateKbps, std::FILE* diagnostics = stderr);

// EncodeWavToMp3 with the reason for a 123 beside the result (the first fault found, in the
// order of the messages), so that callers need not read the diagnostic text, and with the sound
// cut into segments of whole frames encoded on several threads (options.threads) and joined in
// order: the same checks, messages, results and bytes. Memory stays within a few segments per
// thread however long the file.
// Threads: any thread; it writes the MP3 file and the diagnostics itself while workers of its
// own encode, and they are gone when it returns.
ConversionResult ConvertWavToMp3(const std::string& mp3Path, const std::string& wavPath,
                                 std::int32_t bitrateKbps, const ConversionOptions& options = {});

// True when EncodeWavToMp3 can encode sound of `sampleRate` at `bitrateKbps`: the bitrate is in
// the MPEG-1 Layer III table and the encoder library can make frames of it in one channel. The
// program asks this before a recording starts, so the user learns of a bad bitrate in time.
bool CanEncode(std::int32_t bitrateKbps, std::int32_t sampleRate);

} // namespace corvane::conversion
