#include "sound/alsa/AlsaPlaybackDevice.h"

#include "sound/alsa/AlsaErrors.h"

#include <alsa/asoundlib.h>
#include <cerrno>

namespace corvane::platform {
namespace {

constexpr unsigned kLatencyMicroseconds = 200000;
constexpr int kWaitMilliseconds = 20;

} // namespace

AlsaPlaybackDevice::~AlsaPlaybackDevice()
{
    Close();
}

Error AlsaPlaybackDevice::Failure(const char* what, int err)
{
    std::string message = what;
    message += " (";
    message += snd_strerror(err);
    const std::string detail = TakeAlsaErrorText();
    if (!detail.empty()) {
        message += "; ";
        message += detail;
    }
    message += ")";
    return MakeError(ErrorCode::DeviceFailed, message);
}

Result<> AlsaPlaybackDevice::Open(const PcmFormat& format)
{
    Close();
    interrupted_.store(false);
    InstallAlsaErrorHandler();
    TakeAlsaErrorText();
    // ALSA caches its configuration; dropping it lets a sound server started after the first
    // open be found.
    snd_config_update_free_global();

    int err = snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
        pcm_ = nullptr;
        return Failure("no sound output device could be opened", err);
    }
    err = snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                             static_cast<unsigned>(format.channels),
                             static_cast<unsigned>(format.sampleRate), 1, kLatencyMicroseconds);
    if (err < 0) {
        Error result = Failure("the sound output device refused the recording's format", err);
        Close();
        return result;
    }
    // Start as soon as one period is queued, so a sound shorter than the buffer is heard too.
    snd_pcm_uframes_t buffer = 0;
    snd_pcm_uframes_t period = 0;
    snd_pcm_sw_params_t* sw = nullptr;
    if (snd_pcm_get_params(pcm_, &buffer, &period) == 0 && snd_pcm_sw_params_malloc(&sw) == 0) {
        if (snd_pcm_sw_params_current(pcm_, sw) == 0 &&
            snd_pcm_sw_params_set_start_threshold(pcm_, sw, period) == 0)
            snd_pcm_sw_params(pcm_, sw);
        snd_pcm_sw_params_free(sw);
    }
    channels_ = format.channels;
    return {};
}

Result<> AlsaPlaybackDevice::Write(std::span<const std::int16_t> samples)
{
    if (pcm_ == nullptr)
        return MakeError(ErrorCode::DeviceFailed, "the sound output device is not open");
    const std::int16_t* data = samples.data();
    auto frames = static_cast<snd_pcm_sframes_t>(samples.size() / static_cast<size_t>(channels_));
    while (frames > 0) {
        if (interrupted_.load())
            return MakeError(ErrorCode::Cancelled, "interrupted");
        snd_pcm_sframes_t done = snd_pcm_writei(pcm_, data, static_cast<snd_pcm_uframes_t>(frames));
        if (done == -EAGAIN) {
            const int waited = snd_pcm_wait(pcm_, kWaitMilliseconds);
            if (waited < 0 && snd_pcm_recover(pcm_, waited, 1) < 0)
                return Failure("the sound output stopped working", waited);
            continue;
        }
        if (done < 0) {
            const int err = snd_pcm_recover(pcm_, static_cast<int>(done), 1);
            if (err < 0)
                return Failure("the sound output stopped working", err);
            continue;
        }
        data += done * channels_;
        frames -= done;
    }
    return {};
}

std::int64_t AlsaPlaybackDevice::PendingFrames()
{
    if (pcm_ == nullptr)
        return 0;
    // An underrun means everything queued has been played.
    if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING &&
        snd_pcm_state(pcm_) != SND_PCM_STATE_PREPARED)
        return 0;
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0)
        return 0;
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && delay > 0)
        snd_pcm_start(pcm_); // fewer frames than the start threshold: play them anyway
    return delay;
}

void AlsaPlaybackDevice::Discard()
{
    if (pcm_ == nullptr)
        return;
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
}

void AlsaPlaybackDevice::Close()
{
    if (pcm_ == nullptr)
        return;
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    TakeAlsaErrorText();
}

void AlsaPlaybackDevice::Interrupt()
{
    interrupted_.store(true);
}

} // namespace corvane::platform
