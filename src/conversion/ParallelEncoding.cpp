#include "ParallelEncoding.h"

#include "conversion/Mp3Encoder.h"
#include "system/Files.h"
#include "system/WavFormat.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

// Why a segment can be encoded apart and still give the one-core path's bytes (checked on
// libshine 3.1.1 for every rate and bitrate the front end accepts):
//  - the library keeps no bit reservoir (every main_data_begin is 0), so a frame depends on the
//    sound before it only through the filterbank and the MDCT overlap, which reach 1,056 samples
//    back: one frame of the real samples before the segment puts a fresh encoder in the same
//    state;
//  - the padding of a frame follows from the frame count alone, in a cycle of
//    rate / gcd(144,000 x bitrate, rate) frames (49 or 7 at 44,100 Hz, 1 at the other rates); the
//    library counts in floating point, but its sequence stays periodic over any length a WAV
//    file can hold. A warm-up brings the count to the segment's point of the cycle: silent
//    frames (what they hold does not matter), then the one real frame;
//  - the library hands frames over with their last bytes held back until the next frame is
//    encoded (its flush does not give them either), so each segment but the last encodes one
//    frame more, and its output is cut into frames by their headers, not by the library's calls.

namespace corvane::conversion {

namespace {

constexpr std::uint64_t kReadFrames = 16; // frames of samples read at a time by a worker
constexpr std::uint64_t kHeaderBytes = platform::wav::kHeaderBytes;

std::uint64_t PaddingCycle(int sampleRate, int bitrateKbps)
{
    const auto rate = static_cast<std::uint64_t>(sampleRate);
    return rate / std::gcd(144000ull * static_cast<std::uint64_t>(bitrateKbps), rate);
}

// Keeps the frames [skip, skip + keep) of an MP3 stream whose headers are already mended, cut
// by the frame lengths in those headers.
class SegmentSink : public ByteSink {
public:
    SegmentSink(std::uint64_t skip, std::uint64_t keep, std::size_t wholeLength,
                std::vector<unsigned char>& out)
        : skip_(skip), end_(skip + keep), wholeLength_(wholeLength), out_(out)
    {
    }

    bool Write(std::span<const unsigned char> bytes) override
    {
        while (!bytes.empty() && frame_ < end_) {
            if (left_ == 0) {
                header_[headerSeen_++] = bytes.front();
                bytes = bytes.subspan(1);
                if (headerSeen_ == 3) {
                    left_ = wholeLength_ + ((header_[2] >> 1) & 1u) - 3;
                    headerSeen_ = 0;
                    Keep(std::span<const unsigned char>(header_, 3));
                }
                continue;
            }
            const std::size_t n = std::min(left_, bytes.size());
            Keep(bytes.first(n));
            bytes = bytes.subspan(n);
            left_ -= n;
            if (left_ == 0) {
                ++frame_;
            }
        }
        return true;
    }

    std::size_t WholeLength() const { return wholeLength_; }

private:
    void Keep(std::span<const unsigned char> bytes)
    {
        if (frame_ >= skip_) {
            out_.insert(out_.end(), bytes.begin(), bytes.end());
        }
    }

    std::uint64_t skip_;
    std::uint64_t end_;
    std::size_t wholeLength_;
    std::vector<unsigned char>& out_;
    std::uint64_t frame_ = 0;
    std::size_t left_ = 0; // bytes of the current frame after its first three
    unsigned char header_[3] = {};
    int headerSeen_ = 0;
};

struct Segment {
    std::vector<unsigned char> bytes;
    bool done = false;
};

// What the workers and the writing thread share; every field under `lock`.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Segment> segments;
    std::uint64_t next = 0;    // the next segment to claim
    std::uint64_t written = 0; // segments written so far
    ConversionFailure failure = ConversionFailure::None;
};

class Conversion {
public:
    Conversion(EncoderConfig& config, std::uint64_t values, std::uint64_t segmentFrames,
               unsigned threads)
        : config_(config), stream_(config.wavStream.get()), values_(values),
          frames_(FrameCount(values, config.channelCount)), segmentFrames_(segmentFrames),
          cycle_(PaddingCycle(config.sampleRate, config.bitrate)),
          window_(2 * static_cast<std::uint64_t>(threads))
    {
        std::uint64_t count = 1;
        while (SegmentStart(count, segmentFrames_) < frames_) {
            ++count;
        }
        shared_.segments.resize(count);
    }

    ConversionFailure Run(unsigned threads)
    {
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < threads && i < shared_.segments.size(); ++i) {
            try {
                workers.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break; // the threads already started do the work
            }
        }
        if (workers.empty()) {
            return EncodeHere(); // no thread could start: one core it is
        }
        Write();
        for (std::thread& worker : workers) {
            worker.join();
        }
        return shared_.failure;
    }

private:
    void Fail(ConversionFailure failure)
    {
        const std::lock_guard guard(shared_.lock);
        if (shared_.failure == ConversionFailure::None) {
            shared_.failure = failure;
        }
        shared_.changed.notify_all();
    }

    // A worker: claims segments in order, never more than window_ ahead of the writer.
    void Work()
    {
        for (;;) {
            std::uint64_t index = 0;
            {
                std::unique_lock guard(shared_.lock);
                shared_.changed.wait(guard, [&] {
                    return shared_.failure != ConversionFailure::None ||
                           shared_.next >= shared_.segments.size() ||
                           shared_.next < shared_.written + window_;
                });
                if (shared_.failure != ConversionFailure::None ||
                    shared_.next >= shared_.segments.size()) {
                    return;
                }
                index = shared_.next++;
            }
            std::vector<unsigned char> bytes;
            const ConversionFailure failure = EncodeSegment(index, bytes);
            if (failure != ConversionFailure::None) {
                Fail(failure);
                return;
            }
            const std::lock_guard guard(shared_.lock);
            shared_.segments[index].bytes = std::move(bytes);
            shared_.segments[index].done = true;
            shared_.changed.notify_all();
        }
    }

    ConversionFailure EncodeHere()
    {
        for (std::uint64_t index = 0; index < shared_.segments.size(); ++index) {
            std::vector<unsigned char> bytes;
            if (const ConversionFailure failure = EncodeSegment(index, bytes);
                failure != ConversionFailure::None) {
                return failure;
            }
            if (std::fwrite(bytes.data(), 1, bytes.size(), config_.mp3Stream.get()) !=
                bytes.size()) {
                return ConversionFailure::WriteFailed;
            }
        }
        return ConversionFailure::None;
    }

    // The writer, on the calling thread: the segments in order into the MP3 stream.
    void Write()
    {
        for (std::uint64_t index = 0; index < shared_.segments.size(); ++index) {
            std::vector<unsigned char> bytes;
            {
                std::unique_lock guard(shared_.lock);
                shared_.changed.wait(guard, [&] {
                    return shared_.failure != ConversionFailure::None ||
                           shared_.segments[index].done;
                });
                if (!shared_.segments[index].done) {
                    return;
                }
                bytes.swap(shared_.segments[index].bytes);
                shared_.written = index + 1;
                shared_.changed.notify_all();
            }
            if (std::fwrite(bytes.data(), 1, bytes.size(), config_.mp3Stream.get()) !=
                bytes.size()) {
                Fail(ConversionFailure::WriteFailed);
                return;
            }
        }
    }

    ConversionFailure EncodeSegment(std::uint64_t index, std::vector<unsigned char>& out)
    {
        const std::uint64_t start = SegmentStart(index, segmentFrames_);
        const std::uint64_t end = std::min(SegmentStart(index + 1, segmentFrames_), frames_);
        const bool last = end == frames_;
        const std::uint64_t warmUp = start == 0 ? 0 : 1 + (start - 1) % cycle_;
        SegmentSink sink(
            warmUp, end - start,
            static_cast<std::size_t>(144000ull * static_cast<std::uint64_t>(config_.bitrate) /
                                     static_cast<std::uint64_t>(config_.sampleRate)),
            out);
        auto opened =
            Mp3Encoder::Open(config_.sampleRate, config_.channelCount, config_.bitrate, sink);
        if (!opened) {
            return ConversionFailure::WriteFailed; // as on the one-core path
        }
        Mp3Encoder& encoder = *opened.value();
        out.reserve((end - start) * (sink.WholeLength() + 1));
        const std::uint64_t frameValues = static_cast<std::uint64_t>(kSamplesPerFrame) *
                                          static_cast<std::uint64_t>(config_.channelCount);
        std::vector<std::int16_t> samples(kReadFrames * frameValues);
        const std::span silence(samples.data(), frameValues);
        for (std::uint64_t i = 1; i < warmUp; ++i) {
            encoder.Append(silence);
        }
        const std::uint64_t from = (start - (warmUp > 0 ? 1 : 0)) * frameValues;
        const std::uint64_t to = last ? values_ : end * frameValues;
        for (std::uint64_t at = from; at < to;) {
            const std::uint64_t n = std::min<std::uint64_t>(samples.size(), to - at);
            if (!ReadValues(at, std::span(samples.data(), n))) {
                return ConversionFailure::ReadFailed;
            }
            encoder.Append(std::span(samples.data(), n));
            at += n;
        }
        if (last) {
            encoder.Finish();
        } else {
            std::fill_n(samples.begin(), frameValues, std::int16_t{0});
            encoder.Append(silence); // brings out the held-back end of the segment's last frame
        }
        return ConversionFailure::None;
    }

    // The 16-bit values [first, first + out.size()) of the sound; false when they cannot all be
    // read. Each read names its offset, so workers read side by side.
    bool ReadValues(std::uint64_t first, std::span<std::int16_t> out) const
    {
        if (!platform::ReadAt(stream_, std::as_writable_bytes(out), kHeaderBytes + 2 * first)) {
            return false;
        }
        if constexpr (std::endian::native == std::endian::big) {
            for (std::int16_t& v : out) {
                const auto u = static_cast<std::uint16_t>(v);
                v = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
            }
        }
        return true;
    }

    EncoderConfig& config_;
    std::FILE* stream_;
    std::uint64_t values_;
    std::uint64_t frames_;
    std::uint64_t segmentFrames_;
    std::uint64_t cycle_;
    std::uint64_t window_; // segments that may be claimed past the last one written: two per
                           // worker, so that a worker the system holds up does not stall the
                           // others, and memory does not grow with the length
    Shared shared_;
};

} // namespace

std::uint64_t SegmentStart(std::uint64_t index, std::uint64_t segmentFrames)
{
    return index == 0 ? 0 : 1 + index * segmentFrames;
}

std::uint64_t FrameCount(std::uint64_t values, int channels)
{
    const auto perChannel =
        (values + static_cast<std::uint64_t>(channels) - 1) / static_cast<std::uint64_t>(channels);
    return (perChannel + kSamplesPerFrame - 1) / kSamplesPerFrame;
}

ConversionFailure EncodeInParallel(EncoderConfig& config, std::uint64_t values, unsigned threads,
                                   std::uint64_t segmentFrames)
{
    Conversion conversion(config, values, segmentFrames, threads);
    return conversion.Run(threads);
}

} // namespace corvane::conversion
