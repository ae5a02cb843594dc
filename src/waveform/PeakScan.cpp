#include "waveform/PeakScan.h"

#include "markers/FileBytes.h"
#include "markers/Mp3Layout.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mpg123.h>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace corvane::waveform {

namespace {

using markers::Mp3Layout;

constexpr std::uint64_t kMaxFileBytes = std::uint64_t{1} << 31;
// Pieces are small enough that threads which start late still share the work evenly.
constexpr std::size_t kMinPieceFrames = 256;

// libmpg123 keeps tables that its first handle builds; building them once keeps handles made
// on several threads at once apart. mpg123_init is a no-op from version 1.27 on.
void InitialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// A libmpg123 handle that is fed bytes from memory and yields 16-bit samples.
class FeedDecoder {
public:
    FeedDecoder()
    {
        InitialiseOnce();
        handle_ = mpg123_new(nullptr, nullptr);
        if (handle_ == nullptr) {
            return;
        }
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_IGNORE_INFOFRAME, 0);
        mpg123_param(handle_, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
        mpg123_format_none(handle_);
        const long* rates = nullptr;
        std::size_t count = 0;
        mpg123_rates(&rates, &count);
        for (std::size_t i = 0; i < count; ++i) {
            mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        }
        ok_ = mpg123_open_feed(handle_) == MPG123_OK;
    }
    ~FeedDecoder()
    {
        if (handle_ != nullptr) {
            mpg123_delete(handle_);
        }
    }
    FeedDecoder(const FeedDecoder&) = delete;
    FeedDecoder& operator=(const FeedDecoder&) = delete;

    bool Feed(std::span<const std::byte> bytes)
    {
        return ok_ && mpg123_feed(handle_, reinterpret_cast<const unsigned char*>(bytes.data()),
                                  bytes.size()) == MPG123_OK;
    }

    // The next decoded frame's samples (interleaved) and its number from the first fed; empty
    // when the bytes fed are used up or the stream is damaged beyond what libmpg123 mends.
    std::span<const std::int16_t> Next(off_t& number)
    {
        for (int formats = 0; ok_ && formats < 4; ++formats) {
            unsigned char* audio = nullptr;
            std::size_t bytes = 0;
            const int result = mpg123_decode_frame(handle_, &number, &audio, &bytes);
            if (result == MPG123_NEW_FORMAT) {
                int encoding = 0;
                mpg123_getformat(handle_, &rate_, &channels_, &encoding);
                continue;
            }
            if (result != MPG123_OK) {
                return {};
            }
            return {reinterpret_cast<const std::int16_t*>(audio), bytes / sizeof(std::int16_t)};
        }
        return {};
    }

    int Channels() const { return channels_; }
    int Rate() const { return static_cast<int>(rate_); }

private:
    mpg123_handle* handle_ = nullptr;
    bool ok_ = false;
    int channels_ = 1;
    long rate_ = 0;
};

// Folds interleaved samples that begin at frame `firstFrame` of the sound into `blocks`, which
// grow to hold them when `grow` (one thread), and otherwise drop what lies past their end.
void Fold(std::span<const std::int16_t> samples, int channels, std::uint64_t firstFrame,
          std::vector<std::uint16_t>& blocks, bool grow)
{
    const auto width = static_cast<std::size_t>(std::max(channels, 1));
    const std::size_t frames = samples.size() / width;
    std::size_t done = 0;
    while (done < frames) {
        const std::uint64_t frame = firstFrame + done;
        const auto block = static_cast<std::size_t>(frame / PeakProfile::kBlockFrames);
        const std::size_t run = std::min<std::size_t>(
            frames - done, PeakProfile::kBlockFrames - frame % PeakProfile::kBlockFrames);
        if (block >= blocks.size()) {
            if (!grow) {
                return;
            }
            blocks.resize(block + 1, 0);
        }
        int peak = blocks[block];
        for (const std::int16_t s : samples.subspan(done * width, run * width)) {
            peak = std::max(peak, std::abs(int{s}));
        }
        blocks[block] = static_cast<std::uint16_t>(peak);
        done += run;
    }
}

// How many frames a piece's decoding starts early. One frame fills the decoder's filterbank and
// overlap; but libmpg123's synthesis also turns through a ring of 16 slots of 32 samples, and
// where in the ring a frame falls changes the rounding of its samples (by one, now and then). So
// a piece starts on a multiple of this count, and decodes that many frames before it: the ring
// then stands where a decoding from the start has it.
std::size_t LeadFrames(const Mp3Layout& layout)
{
    constexpr std::uint32_t kRingSamples = 16 * 32;
    return kRingSamples / std::gcd(layout.samplesPerFrame, kRingSamples);
}

// Frames [first, end) of an independent stream into `blocks` (sized for the whole sound).
bool DecodePiece(std::span<const std::byte> file, const Mp3Layout& layout, std::size_t first,
                 std::size_t end, std::vector<std::uint16_t>& blocks)
{
    const std::size_t lead = LeadFrames(layout);
    const std::size_t fedFirst = first >= lead ? first - lead : 0;
    // One frame more than needed: libmpg123 then never holds back the last one.
    const std::size_t fedLast = std::min(end, layout.frames.size() - 1);
    const std::uint64_t from = layout.frames[fedFirst].offset;
    const std::uint64_t to = layout.frames[fedLast].offset + layout.frames[fedLast].size;
    FeedDecoder decoder;
    if (!decoder.Feed(
            file.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)))) {
        return false;
    }
    std::size_t next = first;
    off_t number = 0;
    while (next < end) {
        const std::span<const std::int16_t> samples = decoder.Next(number);
        if (samples.empty()) {
            break;
        }
        const std::size_t frame = fedFirst + static_cast<std::size_t>(number);
        if (frame < first) {
            continue;
        }
        Fold(samples, decoder.Channels(), frame * std::uint64_t{layout.samplesPerFrame}, blocks,
             false);
        next = frame + 1;
    }
    return next >= end;
}

platform::Result<PeakProfile> DecodeInPieces(std::span<const std::byte> file,
                                             const Mp3Layout& layout, unsigned threads)
{
    const std::size_t frames = layout.frames.size();
    const std::uint64_t length = layout.TotalSamples();
    std::vector<std::uint16_t> blocks(
        static_cast<std::size_t>((length + PeakProfile::kBlockFrames - 1) /
                                 PeakProfile::kBlockFrames),
        0);
    const std::size_t lead = LeadFrames(layout);
    std::size_t pieceFrames = std::max(kMinPieceFrames, frames / (std::size_t{threads} * 4) + 1);
    pieceFrames = (pieceFrames + lead - 1) / lead * lead;
    const std::size_t pieces = (frames + pieceFrames - 1) / pieceFrames;
    std::atomic<std::size_t> nextPiece{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (std::size_t piece = nextPiece++; piece < pieces && !failed; piece = nextPiece++) {
            const std::size_t first = piece * pieceFrames;
            if (!DecodePiece(file, layout, first, std::min(frames, first + pieceFrames), blocks)) {
                failed = true;
            }
        }
    };
    std::vector<std::jthread> workers;
    for (unsigned i = 1; i < std::min<std::size_t>(threads, pieces); ++i) {
        workers.emplace_back(work);
    }
    work();
    workers.clear();
    if (failed) {
        return platform::MakeError(platform::ErrorCode::InvalidData,
                                   "its sound could not be decoded");
    }
    return PeakProfile(layout.sampleRate, length, std::move(blocks));
}

// Any other file: one decoder from its first byte to its last, as a player hears it.
platform::Result<PeakProfile> DecodeWhole(std::span<const std::byte> file)
{
    FeedDecoder decoder;
    if (!decoder.Feed(file)) {
        return platform::MakeError(platform::ErrorCode::InvalidData, "it holds no MP3 sound");
    }
    std::vector<std::uint16_t> blocks;
    std::uint64_t frames = 0;
    off_t number = 0;
    for (;;) {
        const std::span<const std::int16_t> samples = decoder.Next(number);
        if (samples.empty()) {
            break;
        }
        Fold(samples, decoder.Channels(), frames, blocks, true);
        frames += samples.size() / static_cast<std::size_t>(std::max(decoder.Channels(), 1));
    }
    if (frames == 0) {
        return platform::MakeError(platform::ErrorCode::InvalidData, "it holds no MP3 sound");
    }
    return PeakProfile(decoder.Rate(), frames, std::move(blocks));
}

} // namespace

platform::Result<PeakProfile> ComputePeaks(std::span<const std::byte> file, unsigned threads)
{
    const Mp3Layout layout = markers::ScanMp3(file);
    if (layout.independentFrames) {
        return DecodeInPieces(file, layout, std::max(threads, 1U));
    }
    return DecodeWhole(file);
}

platform::Result<PeakProfile> ComputePeaks(const std::string& path, unsigned threads)
{
    const platform::Result<std::vector<std::byte>> file =
        markers::ReadWholeFile(path, kMaxFileBytes);
    if (!file) {
        return file.error();
    }
    return ComputePeaks(file.value(), threads);
}

} // namespace corvane::waveform
