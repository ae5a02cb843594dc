#pragma once

#include "TestFiles.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// Every field of a canonical 44-byte WAV header, defaulting to 16-bit mono PCM at 44,100 Hz, so
// that a test can damage any one of them. Sizes left empty are computed from the sample data.
struct WavHeaderFields {
    std::string riff = "RIFF"; // exactly 4 characters each, like the other tags
    std::optional<std::uint32_t> riffSize = std::nullopt;
    std::string wave = "WAVE";
    std::string fmt = "fmt ";
    std::uint32_t fmtSize = 16;
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 44100;
    std::optional<std::uint32_t> bytesPerSecond =
        std::nullopt;                                       // default: rate x channels x bits / 8
    std::optional<std::uint16_t> blockAlign = std::nullopt; // default: channels x bits / 8
    std::uint16_t bitsPerSample = 16;
    std::string data = "data";
    std::optional<std::uint32_t> dataSize = std::nullopt; // default: the bytes of sound that follow
};

// The 44 header bytes for `dataBytes` bytes of sound.
std::vector<std::uint8_t> WavHeaderBytes(const WavHeaderFields& fields, std::size_t dataBytes);

// Writes header and samples (16-bit little-endian, interleaved when there are two channels).
// Throws std::runtime_error when the file cannot be written.
void WriteWavFile(const std::string& path, const WavHeaderFields& fields,
                  const std::vector<std::int16_t>& samples);

// A sine tone of `count` samples at `amplitude` (full scale 32767).
std::vector<std::int16_t> MakeTone(double frequencyHz, double sampleRate, std::size_t count,
                                   double amplitude = 16000.0);

// Sound with the shape of speech for the encoder's sake: a voiced tone that rises and falls in
// loudness, a hiss above it, and noise from `seed`; the same for the same arguments.
std::vector<std::int16_t> MakeSpeechLike(double sampleRate, std::size_t count,
                                         std::uint32_t seed = 1);

// The `index`th 16-bit sample of a mono file behind its 44-byte header.
std::int16_t SampleAt(const std::vector<std::uint8_t>& bytes, std::size_t index);

// Writes a WAV file of 16-bit 44,100 Hz samples holding a sine of `frequencyHz` for `seconds`,
// at `amplitude` (fraction of full scale, 0..1), the same in each of `channels` (1 or 2). False
// when it cannot be written.
bool WriteToneWav(const std::string& path, double frequencyHz, double seconds, double amplitude,
                  int channels = 1);

// The samples of a mono file behind its 44-byte header: `count` of them from `first`, or all
// (an odd last byte left out) when `count` is not given.
std::vector<std::int16_t> SamplesOf(const std::vector<std::uint8_t>& bytes, std::size_t first = 0,
                                    std::size_t count = SIZE_MAX);

} // namespace corvane::test
