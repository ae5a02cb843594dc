#include "Mp3Encoder.h"

#include "conversion/ShineApi.h"

#include <algorithm>
#include <cstring>

namespace corvane::conversion {

namespace {

constexpr int kSampleRates[] = {44100, 48000, 32000};
constexpr int kBitrates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

// libshine 3.1 cannot fit frames of about 1,040 bytes and more in one channel: the stream loses
// sync after the first frame.
bool LibraryEncodes(int bitrate, int sampleRate)
{
    if (sampleRate == 44100) {
        return bitrate != 320;
    }
    if (sampleRate == 32000) {
        return bitrate != 256 && bitrate != 320;
    }
    return true;
}

const char* Describe(ConversionFailure failure)
{
    switch (failure) {
    case ConversionFailure::BadChannels:
        return "No audio channels or more than 2 channels";
    case ConversionFailure::BadSampleRate:
        return "invalid samplerate";
    default:
        return "invalid bitrate";
    }
}

} // namespace

void Mp3Encoder::Closer::operator()(shine_global_flags* encoder) const
{
    shine_close(encoder);
}

ConversionFailure Mp3Encoder::Check(int sampleRate, int channels, int bitrateKbps)
{
    if (channels < 1 || channels > 2) {
        return ConversionFailure::BadChannels;
    }
    if (std::find(std::begin(kSampleRates), std::end(kSampleRates), sampleRate) ==
        std::end(kSampleRates)) {
        return ConversionFailure::BadSampleRate;
    }
    if (std::find(std::begin(kBitrates), std::end(kBitrates), bitrateKbps) == std::end(kBitrates) ||
        !LibraryEncodes(bitrateKbps, sampleRate)) {
        return ConversionFailure::BadBitrate;
    }
    return ConversionFailure::None;
}

platform::Result<std::unique_ptr<Mp3Encoder>> Mp3Encoder::Open(int sampleRate, int channels,
                                                               int bitrateKbps, ByteSink& sink)
{
    const ConversionFailure failure = Check(sampleRate, channels, bitrateKbps);
    if (failure != ConversionFailure::None) {
        return platform::MakeError(platform::ErrorCode::Unsupported, Describe(failure));
    }
    shine_config_t config{};
    config.wave.channels = PCM_MONO; // two channels are mixed down before the library
    config.wave.samplerate = sampleRate;
    shine_set_config_mpeg_defaults(&config.mpeg);
    config.mpeg.mode = MONO;
    config.mpeg.bitr = bitrateKbps;
    config.mpeg.emph = NONE;
    config.mpeg.copyright = 0;
    config.mpeg.original = 1;
    shine_t encoder = shine_initialise(&config);
    if (encoder == nullptr) {
        return platform::MakeError(platform::ErrorCode::Unsupported,
                                   "the encoder library could not start");
    }
    return std::unique_ptr<Mp3Encoder>(
        new Mp3Encoder(encoder, channels, bitrateKbps, sampleRate, sink));
}

Mp3Encoder::Mp3Encoder(shine_global_flags* encoder, int channels, int bitrateKbps, int sampleRate,
                       ByteSink& sink)
    : encoder_(encoder), channels_(channels), sink_(sink), fixer_(bitrateKbps, sampleRate)
{
}

Mp3Encoder::~Mp3Encoder() = default;

bool Mp3Encoder::Append(std::span<const std::int16_t> samples)
{
    std::size_t at = 0;
    while (at < samples.size() && !failed_) {
        if (channels_ == 1) {
            const std::size_t n =
                std::min(samples.size() - at, static_cast<std::size_t>(kSamplesPerFrame - filled_));
            std::copy_n(samples.data() + at, n, frame_[0] + filled_);
            filled_ += static_cast<int>(n);
            at += n;
        } else if (!haveLeft_) {
            left_ = samples[at++];
            haveLeft_ = true;
            continue;
        } else {
            frame_[0][filled_++] = static_cast<std::int16_t>((left_ + samples[at++]) >> 1);
            haveLeft_ = false;
        }
        if (filled_ == kSamplesPerFrame) {
            EncodeFrame();
        }
    }
    return !failed_;
}

bool Mp3Encoder::Finish()
{
    if (haveLeft_) {
        // A last left sample without its right one meets silence, as a short read does.
        frame_[0][filled_++] = static_cast<std::int16_t>(left_ >> 1);
        haveLeft_ = false;
    }
    if (filled_ > 0 && !failed_) {
        std::fill(frame_[0] + filled_, frame_[0] + kSamplesPerFrame, std::int16_t{0});
        EncodeFrame();
    }
    if (!failed_) {
        int written = 0;
        const unsigned char* rest = shine_flush(encoder_.get(), &written);
        Emit(rest, written > 0 ? static_cast<std::size_t>(written) : 0);
    }
    static constexpr unsigned char kZeros[64] = {};
    for (std::size_t missing = fixer_.MissingBytes(); missing > 0 && !failed_;
         missing = fixer_.MissingBytes()) {
        Emit(kZeros, std::min(missing, sizeof kZeros));
    }
    return !failed_;
}

void Mp3Encoder::EncodeFrame()
{
    // The library's frames decode 9/8 as loud as the samples they were made of (about 1 dB, at
    // every frequency and bitrate), so that a peak above -1 dBFS would clip and a loud tone come
    // out broken. Scaled by 8/9 first, the sound comes back at its own level.
    for (std::int16_t& sample : frame_[0]) {
        const int scaled = sample * 16;
        sample = static_cast<std::int16_t>((scaled + (scaled < 0 ? -9 : 9)) / 18);
    }
    std::int16_t* channels[2] = {frame_[0], frame_[1]};
    int written = 0;
    const unsigned char* data = shine_encode_buffer(encoder_.get(), channels, &written);
    ++frames_;
    filled_ = 0;
    Emit(data, written > 0 ? static_cast<std::size_t>(written) : 0);
}

void Mp3Encoder::Emit(const unsigned char* bytes, std::size_t length)
{
    while (length > 0 && !failed_) {
        const std::size_t n = std::min(length, piece_.size());
        std::memcpy(piece_.data(), bytes, n);
        fixer_.Adjust(std::span(piece_.data(), n));
        failed_ = !sink_.Write(std::span<const unsigned char>(piece_.data(), n));
        bytes += n;
        length -= n;
    }
}

} // namespace corvane::conversion
