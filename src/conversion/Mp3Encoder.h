#pragma once

#include "conversion/ByteSink.h"
#include "conversion/ConversionFailure.h"
#include "conversion/Mp3FrameFixer.h"
#include "system/Result.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

struct shine_global_flags;

namespace corvane::conversion {

inline constexpr int kSamplesPerFrame = 1152;

// A single-channel MPEG-1 Layer III encoder over libshine that takes 16-bit samples in pieces of
// any size and writes its frames into a ByteSink: headers mended (Mp3FrameFixer), the last frame
// completed at Finish. The bytes are those of the conversion of a WAV file holding the same
// samples, however the samples are cut into pieces. Two channels are mixed down to one. The
// frames decode at the samples' own level (the library's gain of 9/8 is taken out before it).
// Threads: one thread at a time drives one encoder; encoders on different threads are
// independent (the library keeps no shared state).
class Mp3Encoder {
public:
    // Why sound of this shape cannot be encoded, None when it can. Checked in this order:
    // channels (1 or 2), sample rate (32,000, 44,100, 48,000 Hz), bitrate (the MPEG-1 table
    // without free format, less what the library cannot make in one channel: 320 kbit/s at
    // 44,100 Hz, 256 and 320 kbit/s at 32,000 Hz).
    static ConversionFailure Check(int sampleRate, int channels, int bitrateKbps);

    // An encoder writing into `sink`, which must outlive it. Fails with Unsupported when Check
    // refuses the shape (the message is the diagnostic word: "invalid bitrate", ...) or the
    // library cannot start.
    static platform::Result<std::unique_ptr<Mp3Encoder>> Open(int sampleRate, int channels,
                                                              int bitrateKbps, ByteSink& sink);

    ~Mp3Encoder();
    Mp3Encoder(const Mp3Encoder&) = delete;
    Mp3Encoder& operator=(const Mp3Encoder&) = delete;

    // Encodes every whole frame the samples complete and keeps the rest for the next call.
    // Two-channel samples are interleaved, left first; a pair may be split between calls.
    // False once the sink has failed (nothing more is written then).
    bool Append(std::span<const std::int16_t> samples);

    // Ends the stream: a started frame is completed with silence and encoded, the library's
    // remaining bytes are written and the last frame is completed with zero bytes, as the
    // library's flush keeps its last bytes back. False when the sink failed. Call once; no
    // Append after it.
    bool Finish();

    bool Failed() const { return failed_; }

    // Frames handed to the library so far.
    std::uint64_t Frames() const { return frames_; }

private:
    struct Closer {
        void operator()(shine_global_flags* encoder) const;
    };

    Mp3Encoder(shine_global_flags* encoder, int channels, int bitrateKbps, int sampleRate,
               ByteSink& sink);
    void EncodeFrame();
    void Emit(const unsigned char* bytes, std::size_t length);

    std::unique_ptr<shine_global_flags, Closer> encoder_;
    int channels_;
    ByteSink& sink_;
    Mp3FrameFixer fixer_;
    std::int16_t frame_[2][kSamplesPerFrame] = {};
    int filled_ = 0;        // samples of channel 0 in frame_
    bool haveLeft_ = false; // two channels: a left sample waits for its right one
    std::int16_t left_ = 0;
    std::array<unsigned char, 4096> piece_{}; // a copy of the library's bytes to mend
    std::uint64_t frames_ = 0;
    bool failed_ = false;
};

} // namespace corvane::conversion
