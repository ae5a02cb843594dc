#pragma once

#include "conversion/Mp3FrameFixer.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace corvane::conversion {

inline constexpr int kSamplesPerFrame = 1152;

struct EncoderConfig;

// The frame buffer the encoder is fed from: two channels of one frame each.
using FrameBuffer = std::int16_t[2][kSamplesPerFrame];
using ReadFrameCallback = int (*)(FrameBuffer& frame, EncoderConfig& config);
using WriteBytesCallback = int (*)(int length, const unsigned char* bytes, EncoderConfig& config);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileStream = std::unique_ptr<std::FILE, FileCloser>;

// The configuration and working state of one conversion. EncodeWavToMp3 owns it for the length
// of the call; nothing in it outlives the conversion. Streams close when it goes.
struct EncoderConfig {
    std::string wavPath; // UTF-8, any length
    FileStream wavStream;
    std::int32_t channelCount = 0;
    std::int32_t sampleRate = 0;
    std::string mp3Path; // UTF-8, any length
    FileStream mp3Stream;
    std::int32_t mpegVersion = 1; // MPEG-1
    std::int32_t mode = 3;        // single channel
    std::int32_t bitrate = 0;     // kbit/s
    std::int32_t emphasis = 0;
    std::int32_t bitrateIndex = -1;
    std::int32_t sampleRateIndex = -1;
    std::int32_t crc = 0;
    std::int32_t privateBit = 0;
    std::int32_t modeExtension = 0;
    std::int32_t copyright = 0;
    std::int32_t original = 1;
    ReadFrameCallback readCallback = nullptr;
    WriteBytesCallback writeCallback = nullptr;

    std::FILE* diagnostics = stderr; // where the "[ERROR]" lines go; null for none
    std::array<std::int16_t, 2 * kSamplesPerFrame> staging{}; // ReadFrame's own buffer
    std::array<unsigned char, 4096> outPiece{};               // WriteMp3Bytes' copy to mend
    std::optional<Mp3FrameFixer> frames;                      // set once the file is created
    bool writeFailed = false;
};

} // namespace corvane::conversion
