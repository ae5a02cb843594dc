#include "WavFixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <stdexcept>

namespace corvane::test {

namespace {

void PutTag(std::vector<std::uint8_t>& out, const std::string& tag)
{
    for (std::size_t i = 0; i < 4; ++i) {
        out.push_back(i < tag.size() ? static_cast<std::uint8_t>(tag[i]) : 0);
    }
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
    }
}

} // namespace

std::vector<std::uint8_t> WavHeaderBytes(const WavHeaderFields& f, std::size_t dataBytes)
{
    const auto data = static_cast<std::uint32_t>(dataBytes);
    const auto align = static_cast<std::uint16_t>(f.channels * f.bitsPerSample / 8);
    std::vector<std::uint8_t> out;
    PutTag(out, f.riff);
    Put32(out, f.riffSize.value_or(36 + data));
    PutTag(out, f.wave);
    PutTag(out, f.fmt);
    Put32(out, f.fmtSize);
    Put16(out, f.formatTag);
    Put16(out, f.channels);
    Put32(out, f.sampleRate);
    Put32(out, f.bytesPerSecond.value_or(f.sampleRate * align));
    Put16(out, f.blockAlign.value_or(align));
    Put16(out, f.bitsPerSample);
    PutTag(out, f.data);
    Put32(out, f.dataSize.value_or(data));
    return out;
}

void WriteWavFile(const std::string& path, const WavHeaderFields& fields,
                  const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> bytes = WavHeaderBytes(fields, samples.size() * 2);
    bytes.reserve(bytes.size() + samples.size() * 2);
    for (const std::int16_t s : samples) {
        Put16(bytes, static_cast<std::uint16_t>(s));
    }
    WriteBytes(path, bytes);
}

std::vector<std::int16_t> MakeTone(double frequencyHz, double sampleRate, std::size_t count,
                                   double amplitude)
{
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(
            std::lround(amplitude * std::sin(2.0 * std::numbers::pi * frequencyHz *
                                             static_cast<double>(i) / sampleRate)));
    }
    return samples;
}

std::vector<std::int16_t> MakeSpeechLike(double sampleRate, std::size_t count, std::uint32_t seed)
{
    std::vector<std::int16_t> samples(count);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        state = state * 1664525u + 1013904223u; // a fixed generator: the same sound everywhere
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 3000.0;
        const double loudness = 0.55 + 0.45 * std::sin(2.0 * std::numbers::pi * 3.0 * t);
        const double v = loudness * 9000.0 * std::sin(2.0 * std::numbers::pi * 180.0 * t) +
                         2500.0 * std::sin(2.0 * std::numbers::pi * 2400.0 * t) + noise;
        samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -32768.0, 32767.0)));
    }
    return samples;
}

std::int16_t SampleAt(const std::vector<std::uint8_t>& bytes, std::size_t index)
{
    const std::size_t offset = 44 + 2 * index;
    return static_cast<std::int16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

bool WriteToneWav(const std::string& path, double frequencyHz, double seconds, double amplitude,
                  int channels)
{
    constexpr double kRate = 44100.0;
    const auto count = static_cast<std::size_t>(std::lround(seconds * kRate));
    const std::vector<std::int16_t> tone = MakeTone(frequencyHz, kRate, count, amplitude * 32767.0);
    WavHeaderFields fields;
    fields.channels = static_cast<std::uint16_t>(channels);
    std::vector<std::int16_t> samples;
    samples.reserve(tone.size() * static_cast<std::size_t>(channels));
    for (const std::int16_t sample : tone) {
        samples.insert(samples.end(), static_cast<std::size_t>(channels), sample);
    }
    try {
        WriteWavFile(path, fields, samples);
    } catch (const std::runtime_error&) {
        return false;
    }
    return true;
}

std::vector<std::int16_t> SamplesOf(const std::vector<std::uint8_t>& bytes, std::size_t first,
                                    std::size_t count)
{
    const std::size_t available = bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0;
    const std::size_t from = std::min(first, available);
    std::vector<std::int16_t> samples(std::min(count, available - from));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = SampleAt(bytes, from + i);
    }
    return samples;
}

} // namespace corvane::test
