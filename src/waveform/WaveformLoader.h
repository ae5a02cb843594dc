#pragma once

#include "system/Result.h"
#include "waveform/PeakProfile.h"
#include "waveform/WaveformCache.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace corvane::waveform {

// Computes waveforms on a thread of its own so that the window stays responsive: the window asks
// for a file and hears back later. Only the latest request counts: one made while another is
// waiting replaces it, and a request for a file that is still being computed is answered once.
class WaveformLoader {
public:
    using Profile = std::shared_ptr<const PeakProfile>;
    // Called on the loader's thread, never after the destructor returns: the path asked for and
    // its profile or why there is none. It must return quickly (post the result to the window).
    using Done = std::function<void(const std::string& path, platform::Result<Profile> profile)>;

    WaveformLoader(WaveformCache& cache, unsigned threads, Done done);
    // Waits for the file being computed, if any; a waiting request is dropped.
    ~WaveformLoader();
    WaveformLoader(const WaveformLoader&) = delete;
    WaveformLoader& operator=(const WaveformLoader&) = delete;

    // Asks for the waveform of `path`. Any thread.
    void Request(std::string path);

private:
    void Run(std::stop_token stop);

    WaveformCache& cache_;
    unsigned threads_;
    Done done_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<std::string> pending_;
    std::jthread worker_; // last: starts once the rest is ready
};

} // namespace corvane::waveform
