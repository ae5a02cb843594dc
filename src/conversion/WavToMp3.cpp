#include "WavToMp3.h"

#include "conversion/ShineApi.h"
#include "platform/Files.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

namespace corvane::conversion {

namespace {

constexpr std::int32_t kSampleRates[] = {44100, 48000, 32000};
constexpr std::int32_t kBitrates[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                      112, 128, 160, 192, 224, 256, 320};

struct ShineCloser {
    void operator()(shine_t encoder) const { shine_close(encoder); }
};
using Encoder = std::unique_ptr<std::remove_pointer_t<shine_t>, ShineCloser>;

void Report(const EncoderConfig& config, const char* message)
{
    if (config.diagnostics != nullptr) {
        std::fprintf(config.diagnostics, "[ERROR] %s\n", message);
    }
}

template <std::size_t N> std::int32_t IndexOf(const std::int32_t (&table)[N], std::int32_t value)
{
    const auto* found = std::find(std::begin(table), std::end(table), value);
    return found == std::end(table) ? -1 : static_cast<std::int32_t>(found - std::begin(table));
}

// libshine 3.1 cannot fit frames of about 1,040 bytes and more in one channel: the stream loses
// sync after the first frame. Free format (0) has no frame length at all.
bool LibraryEncodes(std::int32_t bitrate, std::int32_t sampleRate)
{
    if (bitrate == 0) {
        return false;
    }
    if (sampleRate == 44100) {
        return bitrate != 320;
    }
    if (sampleRate == 32000) {
        return bitrate != 256 && bitrate != 320;
    }
    return true;
}

std::uint16_t Le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void WriteAll(EncoderConfig& config, const unsigned char* bytes, std::size_t length)
{
    while (length > 0 && !config.writeFailed) {
        const int piece = static_cast<int>(std::min(length, std::size_t{1} << 20));
        config.writeCallback(piece, bytes, config);
        bytes += piece;
        length -= static_cast<std::size_t>(piece);
    }
}

// Closes the MP3 stream; a conversion that could not write its file leaves none behind.
std::int32_t FinishMp3(EncoderConfig& config)
{
    // On the disk before anyone deletes the WAV file for it: a power cut right after the
    // conversion must not leave an empty MP3 and no WAV.
    std::FILE* stream = config.mp3Stream.get();
    if (!platform::SyncFile(stream)) {
        config.writeFailed = true;
    }
    if (std::fclose(config.mp3Stream.release()) != 0) {
        config.writeFailed = true;
    }
    if (config.writeFailed) {
        platform::RemoveFile(config.mp3Path);
        Report(config, "Unable to write the MP3 file");
        return kNoMp3File;
    }
    return kConversionDone;
}

} // namespace

bool OpenWavInput(EncoderConfig& config)
{
    config.wavStream.reset(platform::OpenFile(config.wavPath, "rb"));
    if (!config.wavStream) {
        Report(config, "Unable to open file");
        return false;
    }
    unsigned char header[44];
    if (std::fread(header, 1, sizeof header, config.wavStream.get()) != sizeof header) {
        Report(config, "Invalid Header");
        config.wavStream.reset();
        return false;
    }
    const std::uint16_t channels = Le16(header + 22);
    if (std::memcmp(header, "RIFF", 4) != 0) {
        Report(config, "Not a MS-RIFF file");
    }
    if (std::memcmp(header + 8, "WAVE", 4) != 0) {
        Report(config, "Not a WAVE audio");
    }
    if (std::memcmp(header + 12, "fmt ", 4) != 0) {
        Report(config, "Can't find format chunk");
    }
    if (Le16(header + 20) != 1) {
        Report(config, "Unknown WAVE format");
    }
    if (channels > 2) {
        Report(config, "More than 2 channels");
    } else if (channels == 0) {
        Report(config, "No audio channels");
    }
    if (Le16(header + 34) != 16) {
        Report(config, "Not 16 bit");
    }
    if (std::memcmp(header + 36, "data", 4) != 0) {
        Report(config, "Can't find data chunk");
    }
    config.channelCount = channels;
    config.sampleRate = static_cast<std::int32_t>(Le32(header + 24));
    return true;
}

int read_samples(EncoderConfig& config, std::int16_t* buffer, int count)
{
    const std::size_t wanted = static_cast<std::size_t>(count);
    const std::size_t got = std::fread(buffer, 2, wanted, config.wavStream.get());
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < got; ++i) {
            const auto u = static_cast<std::uint16_t>(buffer[i]);
            buffer[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
        }
    }
    if (got == 0) {
        return 0;
    }
    std::fill(buffer + got, buffer + wanted, std::int16_t{0});
    return count;
}

int ReadFrame(FrameBuffer& frame, EncoderConfig& config)
{
    int result = 0;
    if (config.channelCount == 2) {
        result = read_samples(config, config.staging.data(), 2 * kSamplesPerFrame);
        for (int i = 0; i < kSamplesPerFrame; ++i) {
            frame[0][i] =
                static_cast<std::int16_t>((config.staging[2 * i] + config.staging[2 * i + 1]) >> 1);
        }
    } else {
        result = read_samples(config, config.staging.data(), kSamplesPerFrame);
        std::copy_n(config.staging.begin(), kSamplesPerFrame, frame[0]);
    }
    std::fill_n(frame[1], kSamplesPerFrame, std::int16_t{0});
    return result;
}

int WriteMp3Bytes(int length, const unsigned char* bytes, EncoderConfig& config)
{
    int written = 0;
    while (written < length && !config.writeFailed) {
        const std::size_t piece =
            std::min(static_cast<std::size_t>(length - written), config.outPiece.size());
        std::memcpy(config.outPiece.data(), bytes + written, piece);
        if (config.frames) {
            config.frames->Adjust(std::span(config.outPiece.data(), piece));
        }
        const std::size_t done =
            std::fwrite(config.outPiece.data(), 1, piece, config.mp3Stream.get());
        written += static_cast<int>(done);
        if (done != piece) {
            config.writeFailed = true;
        }
    }
    return written;
}

bool CanEncode(std::int32_t bitrateKbps, std::int32_t sampleRate)
{
    return IndexOf(kSampleRates, sampleRate) >= 0 && IndexOf(kBitrates, bitrateKbps) >= 0 &&
           LibraryEncodes(bitrateKbps, sampleRate);
}

std::int32_t EncodeWavToMp3(const std::string& mp3Path, const std::string& wavPath,
                            std::int32_t bitrateKbps, std::FILE* diagnostics)
{
    EncoderConfig config;
    config.bitrate = bitrateKbps;
    config.wavPath = wavPath;
    config.mp3Path = mp3Path;
    config.diagnostics = diagnostics;

    if (!OpenWavInput(config)) {
        return kNoMp3File;
    }
    config.sampleRateIndex = IndexOf(kSampleRates, config.sampleRate);
    if (config.sampleRateIndex < 0) {
        Report(config, "invalid samplerate");
    }
    config.bitrateIndex = IndexOf(kBitrates, config.bitrate);
    if (config.bitrateIndex < 0 ||
        (config.sampleRateIndex >= 0 && !LibraryEncodes(config.bitrate, config.sampleRate))) {
        Report(config, "invalid bitrate");
    }
    // The encoder cannot carry these values; stop before anything is created.
    if (config.channelCount < 1 || config.channelCount > 2 || config.sampleRateIndex < 0 ||
        config.bitrateIndex < 0 || !LibraryEncodes(config.bitrate, config.sampleRate)) {
        return kNoMp3File;
    }

    if (platform::SameFile(config.mp3Path, config.wavPath)) {
        Report(config, "The MP3 file would replace the WAV file");
        return kNoMp3File;
    }
    config.mp3Stream.reset(platform::OpenFile(config.mp3Path, "wb"));
    if (!config.mp3Stream) {
        if (diagnostics != nullptr) {
            std::fprintf(diagnostics, "Could not create \"%s\".\n", config.mp3Path.c_str());
        }
        return kNoMp3File;
    }
    config.frames.emplace(config.bitrate, config.sampleRate);

    shine_config_t shineConfig{};
    shineConfig.wave.channels = PCM_MONO; // two channels are mixed down by ReadFrame
    shineConfig.wave.samplerate = config.sampleRate;
    shine_set_config_mpeg_defaults(&shineConfig.mpeg);
    shineConfig.mpeg.mode = MONO;
    shineConfig.mpeg.bitr = config.bitrate;
    shineConfig.mpeg.emph = NONE;
    shineConfig.mpeg.copyright = config.copyright;
    shineConfig.mpeg.original = config.original;
    const Encoder encoder(shine_initialise(&shineConfig));
    if (!encoder) {
        config.writeFailed = true; // no encoder, no file worth keeping
        return FinishMp3(config);
    }

    config.readCallback = ReadFrame;
    config.writeCallback = WriteMp3Bytes;
    FrameBuffer frame{};
    std::int16_t* channels[2] = {frame[0], frame[1]};
    while (!config.writeFailed && config.readCallback(frame, config) != 0) {
        int written = 0;
        const unsigned char* data = shine_encode_buffer(encoder.get(), channels, &written);
        WriteAll(config, data, written > 0 ? static_cast<std::size_t>(written) : 0);
    }
    if (!config.writeFailed && std::ferror(config.wavStream.get()) != 0) {
        config.wavStream.reset();
        std::fclose(config.mp3Stream.release());
        platform::RemoveFile(config.mp3Path);
        Report(config, "Unable to read the WAV file");
        return kNoMp3File;
    }
    int flushed = 0;
    const unsigned char* rest = shine_flush(encoder.get(), &flushed);
    WriteAll(config, rest, flushed > 0 ? static_cast<std::size_t>(flushed) : 0);
    // The flush keeps back the end of the last frame; complete it with zero bytes.
    static constexpr unsigned char kZeros[64] = {};
    for (std::size_t missing = config.frames->MissingBytes(); missing > 0 && !config.writeFailed;
         missing = config.frames->MissingBytes()) {
        WriteAll(config, kZeros, std::min(missing, sizeof kZeros));
    }
    config.wavStream.reset();
    return FinishMp3(config);
}

} // namespace corvane::conversion
