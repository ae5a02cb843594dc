#pragma once

#include "sound/PlaybackDevice.h"
#include "system/Descriptor.h"
#include "system/Result.h"

#include <cstdint>
#include <span>
#include <string>

struct mpg123_handle_struct;

namespace corvane::platform {

struct DecodedBlock {
    std::size_t samples = 0; // samples written to the buffer (frames * channels)
    bool end = false;        // the end of the sound was reached; no more samples follow
    Result<> result;         // not ok: the file could not be decoded further
};

// Decodes an MP3 file with libmpg123 into signed 16-bit samples, interleaved when the file has
// two channels. The format is fixed when the file is opened and never changes while it is read.
// Positions and lengths count frames (one sample per channel).
//
// Threads: one object is used by one thread at a time (callers lock); different objects may be
// used on different threads at once.
class Mp3Decoder {
public:
    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Opens `path` (the name's bytes as the file system holds them, normally UTF-8), reads far
    // enough to know its format and scans it for its exact length. Anything but a regular file
    // (a folder, a FIFO, a device) is refused with NotRegularFile without waiting for it.
    // Whatever was open before is closed first. On failure nothing stays open, and the Error's
    // message is a reason in plain words ("the file does not exist", "it holds no MP3 sound")
    // for the caller to put into its sentence.
    Result<> Open(const std::string& path);
    void Close();
    bool IsOpen() const { return open_; }

    PcmFormat Format() const { return format_; }
    std::int64_t LengthFrames() const { return length_; }
    std::int64_t PositionFrames() const;

    // Moves to `frame` (clamped to 0..LengthFrames()); the next Read starts there.
    Result<> Seek(std::int64_t frame);

    // Decodes into `buffer` up to its size, a whole number of frames.
    DecodedBlock Read(std::span<std::int16_t> buffer);

private:
    Error Fail(ErrorCode code, std::string reason);

    mpg123_handle_struct* handle_ = nullptr;
    Descriptor file_; // the file that the decoder reads
    bool open_ = false;
    PcmFormat format_;
    std::int64_t length_ = 0;
};

} // namespace corvane::platform
