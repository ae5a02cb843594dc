#include "waveform/WaveformCache.h"

#include "system/Files.h"
#include "waveform/PeakScan.h"

#include <algorithm>

namespace corvane::waveform {

bool WaveformCache::StampOf(const std::string& path, Stamp& stamp)
{
    const platform::Result<platform::FileFacts> facts = platform::InspectPath(path);
    if (!facts) {
        return false;
    }
    stamp = {facts.value().size, facts.value().modifiedSeconds, facts.value().modifiedNanoseconds};
    return true;
}

std::shared_ptr<const PeakProfile> WaveformCache::Find(const std::string& path)
{
    Stamp stamp;
    if (!StampOf(path, stamp)) {
        return nullptr;
    }
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& e) { return e.path == path; });
    if (found == entries_.end() || !(found->stamp == stamp)) {
        return nullptr;
    }
    entries_.splice(entries_.begin(), entries_, found);
    return found->profile;
}

platform::Result<std::shared_ptr<const PeakProfile>> WaveformCache::Get(const std::string& path,
                                                                        unsigned threads)
{
    if (std::shared_ptr<const PeakProfile> cached = Find(path)) {
        return cached;
    }
    // Stamped before reading: a change during the reading makes the next Find miss.
    Stamp stamp;
    if (!StampOf(path, stamp)) {
        return platform::ErrnoError(errno, platform::ErrorCode::ReadFailed);
    }
    platform::Result<PeakProfile> computed = ComputePeaks(path, threads);
    if (!computed) {
        return computed.error();
    }
    auto profile = std::make_shared<const PeakProfile>(std::move(computed.value()));
    const std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) { return e.path == path; });
    entries_.push_front({path, stamp, profile});
    if (entries_.size() > capacity_) {
        entries_.pop_back();
    }
    return std::shared_ptr<const PeakProfile>(profile);
}

} // namespace corvane::waveform
