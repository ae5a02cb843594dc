#pragma once

// Internal to the conversion front end (WavToMp3.cpp and its helpers); other areas use
// WavToMp3.h.

#include "conversion/ConversionFailure.h"
#include "system/Files.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace corvane::conversion {

using platform::FileStream;

// The configuration of one conversion. The front end owns it for the length of the call;
// nothing in it outlives the conversion. Streams close when it goes.
struct EncoderConfig {
    std::string wavPath; // UTF-8, any length
    FileStream wavStream;
    std::int32_t channelCount = 0;
    std::int32_t sampleRate = 0;
    std::string mp3Path; // UTF-8, any length
    FileStream mp3Stream;
    std::int32_t bitrate = 0; // kbit/s
    int systemError = 0;      // errno of the failed create or write
    // The caller's own ways to the files (ConversionOptions); empty: by the paths.
    std::function<platform::Result<FileStream>()> openWav;
    std::function<platform::Result<FileStream>()> createMp3;
    std::function<void()> removeMp3;

    std::FILE* diagnostics = stderr;        // where the "[ERROR]" lines go; null for none
    std::string* diagnosticsText = nullptr; // also appended here when given
    ConversionFailure failure = ConversionFailure::None;
};

// Writes "[ERROR] `message`" to the configuration's diagnostics stream and text, if any.
void Report(const EncoderConfig& config, const char* message);

// Writes one diagnostic line (with its "\n") to the diagnostics stream and text, if any.
void Diagnose(const EncoderConfig& config, const std::string& line);

// Opens config.wavPath (or calls config.openWav), reads and checks the 44-byte header, stores the
// channel count and the sample rate. False (stream closed, config.failure set) when the file cannot
// be opened or is shorter than the header; the other checks only print their messages. On true the
// stream is at offset 44.
bool OpenWavInput(EncoderConfig& config);

// Reads up to `count` 16-bit samples from the WAV stream, little-endian on any machine. Returns
// how many it read; an odd last byte is ignored.
std::size_t read_samples(EncoderConfig& config, std::int16_t* buffer, std::size_t count);

} // namespace corvane::conversion
