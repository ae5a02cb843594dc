#include "waveform/WaveformLoader.h"

namespace corvane::waveform {

WaveformLoader::WaveformLoader(WaveformCache& cache, unsigned threads, Done done)
    : cache_(cache), threads_(threads), done_(std::move(done)),
      worker_([this](std::stop_token stop) { Run(stop); })
{
}

WaveformLoader::~WaveformLoader()
{
    worker_.request_stop();
    wake_.notify_all();
}

void WaveformLoader::Request(std::string path)
{
    {
        const std::lock_guard lock(mutex_);
        pending_ = std::move(path);
    }
    wake_.notify_all();
}

void WaveformLoader::Run(std::stop_token stop)
{
    for (;;) {
        std::string path;
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait(lock, stop, [&] { return pending_.has_value(); })) {
                return;
            }
            path = std::move(*pending_);
            pending_.reset();
        }
        platform::Result<Profile> profile = cache_.Get(path, threads_);
        if (stop.stop_requested()) {
            return;
        }
        done_(path, std::move(profile));
    }
}

} // namespace corvane::waveform
