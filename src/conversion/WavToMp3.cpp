#include "WavToMp3.h"

#include "conversion/EncoderConfig.h"
#include "conversion/Mp3Encoder.h"
#include "conversion/ParallelEncoding.h"
#include "conversion/StreamSink.h"
#include "system/Files.h"
#include "system/WavFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>
#include <vector>

namespace corvane::conversion {

namespace {

constexpr std::int32_t kSampleRates[] = {44100, 48000, 32000};
// The MPEG-1 Layer III table, free format (0) included: a bitrate outside it gets its own
// message even when the sample rate is wrong too.
constexpr std::int32_t kBitrates[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                      112, 128, 160, 192, 224, 256, 320};
constexpr std::size_t kReadFrames = 16; // frames of samples read from the WAV file at a time

template <std::size_t N> bool Holds(const std::int32_t (&table)[N], std::int32_t value)
{
    return std::find(std::begin(table), std::end(table), value) != std::end(table);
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

ConversionResult Refused(EncoderConfig& config, ConversionFailure failure)
{
    config.failure = failure;
    return {kNoMp3File, failure, config.systemError};
}

void RemoveMp3(const EncoderConfig& config)
{
    if (config.removeMp3) {
        config.removeMp3();
    } else {
        (void)platform::RemoveFile(config.mp3Path);
    }
}

// Closes the MP3 stream; a conversion that could not write its file leaves none behind.
ConversionResult FinishMp3(EncoderConfig& config, bool writeFailed)
{
    // On the disk before anyone deletes the WAV file for it: a power cut right after the
    // conversion must not leave an empty MP3 and no WAV.
    // The reason of a failed write is still in errno; a failed flush or close gives its own.
    int error = writeFailed ? errno : 0;
    if (const platform::Result<> synced = platform::SyncFile(config.mp3Stream.get()); !synced) {
        writeFailed = true;
        error = synced.error().systemError;
    }
    if (const platform::Result<> closed = platform::CloseStream(std::move(config.mp3Stream));
        !closed) {
        writeFailed = true;
        error = error != 0 ? error : closed.error().systemError;
    }
    config.wavStream.reset();
    if (writeFailed) {
        config.systemError = error;
        RemoveMp3(config);
        Report(config, "Unable to write the MP3 file");
        return Refused(config, ConversionFailure::WriteFailed);
    }
    return {kConversionDone, ConversionFailure::None};
}

// A read that failed midway: the partial MP3 file goes.
ConversionResult AbandonMp3(EncoderConfig& config)
{
    config.wavStream.reset();
    config.mp3Stream.reset();
    RemoveMp3(config);
    Report(config, "Unable to read the WAV file");
    return Refused(config, ConversionFailure::ReadFailed);
}

// Opens the WAV file, checks what the encoder needs and creates the MP3 file, with the messages
// of each step. None when both files are open.
ConversionFailure OpenFiles(EncoderConfig& config)
{
    if (!OpenWavInput(config)) {
        return config.failure;
    }
    const bool rateKnown = Holds(kSampleRates, config.sampleRate);
    if (!rateKnown) {
        Report(config, "invalid samplerate");
    }
    const ConversionFailure shape =
        Mp3Encoder::Check(config.sampleRate, config.channelCount, config.bitrate);
    if (!Holds(kBitrates, config.bitrate) ||
        (rateKnown && !CanEncode(config.bitrate, config.sampleRate))) {
        Report(config, "invalid bitrate");
    }
    // The encoder cannot carry these values; stop before anything is created.
    if (shape != ConversionFailure::None) {
        return config.failure = shape;
    }
    // A caller that makes the MP3 file itself makes it anew, never over the WAV file.
    if (!config.createMp3 && platform::SameFile(config.mp3Path, config.wavPath)) {
        Report(config, "The MP3 file would replace the WAV file");
        return config.failure = ConversionFailure::SameFile;
    }
    platform::Result<FileStream> created =
        config.createMp3 ? config.createMp3() : platform::OpenFile(config.mp3Path, "wb");
    if (created) {
        config.mp3Stream = std::move(created.value());
    }
    if (!config.mp3Stream) {
        config.systemError = created ? 0 : created.error().systemError;
        Diagnose(config, "Could not create \"" + config.mp3Path + "\".\n");
        return config.failure = ConversionFailure::CreateFailed;
    }
    return ConversionFailure::None;
}

// The one-core path: the WAV stream from offset 44 to its end through one encoder.
ConversionResult EncodeStream(EncoderConfig& config)
{
    StreamSink sink(config.mp3Stream.get());
    auto opened = Mp3Encoder::Open(config.sampleRate, config.channelCount, config.bitrate, sink);
    if (!opened) {
        return FinishMp3(config, true); // no encoder, no file worth keeping
    }
    Mp3Encoder& encoder = *opened.value();
    std::vector<std::int16_t> samples(kReadFrames * kSamplesPerFrame * 2);
    for (std::size_t got = 0;
         !encoder.Failed() && (got = read_samples(config, samples.data(), samples.size())) > 0;) {
        encoder.Append(std::span(samples.data(), got));
    }
    if (!encoder.Failed() && std::ferror(config.wavStream.get()) != 0) {
        return AbandonMp3(config);
    }
    encoder.Finish();
    return FinishMp3(config, encoder.Failed());
}

// How many 16-bit values follow the header, or 0 when the stream is not a plain file (its length
// unknown).
std::uint64_t ValuesInFile(const EncoderConfig& config)
{
    const platform::Result<std::uint64_t> size = platform::RegularFileSize(config.wavStream.get());
    if (!size || size.value() <= platform::wav::kHeaderBytes) {
        return 0;
    }
    return (size.value() - platform::wav::kHeaderBytes) / 2;
}

unsigned ThreadsFor(int asked)
{
    if (asked > 0) {
        return static_cast<unsigned>(asked);
    }
    // Each thread holds about half a MiB of segments; past 16 the gain is small and the memory
    // would grow with the machine.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
}

} // namespace

void Report(const EncoderConfig& config, const char* message)
{
    Diagnose(config, "[ERROR] " + std::string(message) + "\n");
}

void Diagnose(const EncoderConfig& config, const std::string& line)
{
    if (config.diagnostics != nullptr) {
        std::fputs(line.c_str(), config.diagnostics);
    }
    if (config.diagnosticsText != nullptr) {
        *config.diagnosticsText += line;
    }
}

bool OpenWavInput(EncoderConfig& config)
{
    platform::Result<FileStream> opened =
        config.openWav ? config.openWav() : platform::OpenFile(config.wavPath, "rb");
    if (opened) {
        config.wavStream = std::move(opened.value());
    }
    if (!config.wavStream) {
        Report(config, "Unable to open file");
        config.failure = ConversionFailure::OpenFailed;
        return false;
    }
    unsigned char header[platform::wav::kHeaderBytes];
    if (std::fread(header, 1, sizeof header, config.wavStream.get()) != sizeof header) {
        Report(config, "Invalid Header");
        config.wavStream.reset();
        config.failure = ConversionFailure::BadHeader;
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

std::size_t read_samples(EncoderConfig& config, std::int16_t* buffer, std::size_t count)
{
    const std::size_t got = std::fread(buffer, 2, count, config.wavStream.get());
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < got; ++i) {
            const auto u = static_cast<std::uint16_t>(buffer[i]);
            buffer[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
        }
    }
    return got;
}

bool CanEncode(std::int32_t bitrateKbps, std::int32_t sampleRate)
{
    return Mp3Encoder::Check(sampleRate, 1, bitrateKbps) == ConversionFailure::None;
}

ConversionResult ConvertWavToMp3(const std::string& mp3Path, const std::string& wavPath,
                                 std::int32_t bitrateKbps, const ConversionOptions& options)
{
    EncoderConfig config;
    config.bitrate = bitrateKbps;
    config.wavPath = wavPath;
    config.mp3Path = mp3Path;
    config.diagnostics = options.diagnostics;
    config.diagnosticsText = options.diagnosticsText;
    config.openWav = options.openWav;
    config.createMp3 = options.createMp3;
    config.removeMp3 = options.removeMp3;
    if (const ConversionFailure failure = OpenFiles(config); failure != ConversionFailure::None) {
        return Refused(config, failure);
    }
    const unsigned threads = ThreadsFor(options.threads);
    const std::uint64_t segmentFrames = options.segmentFrames > 0
                                            ? static_cast<std::uint64_t>(options.segmentFrames)
                                            : kDefaultSegmentFrames;
    const std::uint64_t values = threads > 1 ? ValuesInFile(config) : 0;
    // A sound that fits in one segment gains nothing from more threads.
    if (FrameCount(values, config.channelCount) <= SegmentStart(1, segmentFrames)) {
        return EncodeStream(config);
    }
    switch (EncodeInParallel(config, values, threads, segmentFrames)) {
    case ConversionFailure::None:
        return FinishMp3(config, false);
    case ConversionFailure::ReadFailed:
        return AbandonMp3(config);
    default:
        return FinishMp3(config, true);
    }
}

std::int32_t EncodeWavToMp3(const std::string& mp3Path, const std::string& wavPath,
                            std::int32_t bitrateKbps, std::FILE* diagnostics)
{
    return ConvertWavToMp3(mp3Path, wavPath, bitrateKbps,
                           ConversionOptions{.diagnostics = diagnostics, .threads = 1})
        .code;
}

} // namespace corvane::conversion
