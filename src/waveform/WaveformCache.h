#pragma once

#include "system/Result.h"
#include "waveform/PeakProfile.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace corvane::waveform {

// The PeakProfiles of the files shown lately, each kept with the size and modification time its
// file had when it was read, so that a file changed since (re-recorded, tagged, replaced) is
// computed afresh. Holds up to `capacity` files, dropping the one used longest ago. All functions
// are safe on any thread.
class WaveformCache {
public:
    explicit WaveformCache(std::size_t capacity = 16) : capacity_(capacity) {}

    // The profile of `path` as the file is now; null when it is not cached or has changed.
    std::shared_ptr<const PeakProfile> Find(const std::string& path);

    // The profile of `path`: from the cache, or computed on the calling thread (decoding on up
    // to `threads` threads) and then kept. Blocks; never call it on the window thread.
    platform::Result<std::shared_ptr<const PeakProfile>> Get(const std::string& path,
                                                             unsigned threads);

private:
    struct Stamp {
        std::uint64_t size = 0;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    struct Entry {
        std::string path;
        Stamp stamp;
        std::shared_ptr<const PeakProfile> profile;
    };
    static bool StampOf(const std::string& path, Stamp& stamp);

    std::size_t capacity_;
    std::mutex mutex_;
    std::list<Entry> entries_; // the most recently used first
};

} // namespace corvane::waveform
