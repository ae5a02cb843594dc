#include "sound/pulse/PulseCaptureDevice.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>
#include <span>
#include <utility>

namespace corvane::platform {
namespace {

constexpr auto kServerTimeout = std::chrono::seconds(5);
// The server hands sound over in pieces of this length at each Start, so that the first sound
// arrives soon after it; once it has, in pieces of the longer length, so that the loop (and the
// source, where the server lets the stream set its latency) wakes a few times a second only.
constexpr std::uint32_t kFirstFragmentMilliseconds = 20;
constexpr std::uint32_t kFragmentMilliseconds = 100;

pa_buffer_attr Fragments(std::uint32_t milliseconds, const pa_sample_spec& sampleFormat)
{
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(
        pa_usec_to_bytes(milliseconds * PA_USEC_PER_MSEC, &sampleFormat));
    return attributes;
}

void Unref(pa_operation* operation)
{
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

} // namespace

PulseCaptureDevice::PulseCaptureDevice(std::string source) : source_(std::move(source)) {}

PulseCaptureDevice::~PulseCaptureDevice()
{
    (void)Close();
}

void PulseCaptureDevice::SetSource(std::string source)
{
    source_ = std::move(source);
}

Result<> PulseCaptureDevice::Open(const CaptureFormat& format, CaptureCallback callback,
                                  std::uintptr_t instance)
{
    if (connection_ != nullptr) {
        return MakeError(ErrorCode::Busy, "the sound input is already open");
    }
    if (format.formatTag != 1 || format.bitsPerSample != 16 || format.channels == 0 ||
        format.channels > PA_CHANNELS_MAX || format.samplesPerSecond == 0) {
        return MakeError(ErrorCode::Unsupported, "only 16-bit PCM can be recorded");
    }
    auto connection = std::make_unique<PulseConnection>();
    const Result<> connected =
        connection->Connect("Corvane", kServerTimeout, [this](const std::string& reason) {
            FailInLoop(MakeError(ErrorCode::NoServer, reason));
        });
    if (!connected) {
        return connected;
    }
    {
        std::lock_guard lock(mutex_);
        ResetLocked(callback, instance, format.channels * 2u);
        running_ = failed_ = false;
    }

    std::optional<Error> failure;
    {
        PulseConnection::Lock lock(*connection);
        loop_ = connection->Loop();
        pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, format.samplesPerSecond,
                                    static_cast<std::uint8_t>(format.channels)};
        pa_channel_map map;
        if (format.channels == 1) {
            pa_channel_map_init_mono(&map);
        } else {
            pa_channel_map_init_auto(&map, format.channels, PA_CHANNEL_MAP_DEFAULT);
        }
        // The server converts to this format: it resamples, and mixes the channels down.
        stream_ = pa_stream_new(connection->Context(), "Recording", &sampleFormat, &map);
        if (stream_ == nullptr) {
            failure = MakeError(ErrorCode::DeviceFailed, connection->ContextError());
        } else {
            streamReady_ = false;
            pa_stream_set_state_callback(stream_, &PulseCaptureDevice::OnStreamState, this);
            pa_stream_set_read_callback(stream_, &PulseCaptureDevice::OnRead, this);
            sampleFormat_ = sampleFormat;
            longestPeriod_ = std::max<std::size_t>(
                pa_usec_to_bytes(kFragmentMilliseconds * PA_USEC_PER_MSEC, &sampleFormat) / 2, 1);
            const pa_buffer_attr attributes = Fragments(kFirstFragmentMilliseconds, sampleFormat);
            widened_ = false;
            auto flags =
                static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
            if (!source_.empty()) {
                flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE);
            }
            const bool settled =
                pa_stream_connect_record(stream_, source_.empty() ? nullptr : source_.c_str(),
                                         &attributes, flags) >= 0 &&
                connection->WaitLocked(kServerTimeout, [this] {
                    const pa_stream_state_t state = pa_stream_get_state(stream_);
                    return state != PA_STREAM_UNCONNECTED && state != PA_STREAM_CREATING;
                });
            if (!settled || pa_stream_get_state(stream_) != PA_STREAM_READY) {
                if (connection->ContextErrorNumber() == PA_ERR_NOENTITY) {
                    failure = MakeError(ErrorCode::NotFound,
                                        "the sound server has no input \"" + source_ + "\"");
                } else {
                    failure = MakeError(ErrorCode::DeviceFailed,
                                        settled ? connection->ContextError()
                                                : std::string("the sound server does not answer"));
                }
                pa_stream_set_state_callback(stream_, nullptr, nullptr);
                pa_stream_set_read_callback(stream_, nullptr, nullptr);
                pa_stream_disconnect(stream_);
                pa_stream_unref(stream_);
                stream_ = nullptr;
            } else {
                streamReady_ = true;
            }
        }
    }
    if (failure) {
        connection->Disconnect();
        loop_ = nullptr;
        std::lock_guard lock(mutex_);
        callback_ = nullptr;
        return *failure;
    }
    connection_ = std::move(connection);
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    Send({callback, instance}, CaptureMessage::Open);
    return {};
}

Result<> PulseCaptureDevice::Start()
{
    if (connection_ == nullptr) {
        return NotOpen();
    }
    PulseConnection::Lock loop(*connection_);
    std::lock_guard lock(mutex_);
    if (failed_) {
        return *FailureLocked();
    }
    if (running_) {
        return {};
    }
    pa_operation* operation = pa_stream_cork(stream_, 0, nullptr, nullptr);
    if (operation == nullptr) {
        return MakeError(ErrorCode::DeviceFailed, connection_->ContextError());
    }
    pa_operation_unref(operation);
    running_ = true;
    return {};
}

Result<> PulseCaptureDevice::Stop()
{
    if (connection_ == nullptr) {
        return NotOpen();
    }
    PulseConnection::Lock loop(*connection_);
    // The hand-back runs on the loop's thread, like every other Data message.
    stopDone_ = false;
    pa_mainloop_api_once(pa_threaded_mainloop_get_api(connection_->Loop()),
                         &PulseCaptureDevice::OnStopInLoop, this);
    if (!connection_->WaitLocked(kServerTimeout, [this] { return stopDone_; })) {
        return MakeError(ErrorCode::DeviceFailed, "the sound input did not stop");
    }
    return {};
}

void PulseCaptureDevice::OnStopInLoop(pa_mainloop_api*, void* data)
{
    auto* self = static_cast<PulseCaptureDevice*>(data);
    // What has arrived so far belongs to the recording.
    if (self->streamReady_) {
        self->ReadAvailable();
    }
    std::unique_lock lock(self->mutex_);
    const bool wasRunning = std::exchange(self->running_, false);
    if (wasRunning && self->streamReady_) {
        Unref(pa_stream_cork(self->stream_, 1, nullptr, nullptr));
        // Sound captured before the cork took effect must not open the next run.
        Unref(pa_stream_flush(self->stream_, nullptr, nullptr));
        // The next Start's first sound comes as soon as this one's did.
        if (self->widened_) {
            const pa_buffer_attr first = Fragments(kFirstFragmentMilliseconds, self->sampleFormat_);
            Unref(pa_stream_set_buffer_attr(self->stream_, &first, nullptr, nullptr));
            self->widened_ = false;
        }
    }
    if (const CaptureBlock* queued = self->queue_.Queued();
        queued != nullptr && queued->bytesRecorded > 0) {
        self->HandBack(lock);
    }
    self->stopDone_ = true;
    lock.unlock();
    pa_threaded_mainloop_signal(self->loop_, 0);
}

Result<> PulseCaptureDevice::Close()
{
    if (connection_ == nullptr) {
        return NotOpen();
    }
    {
        PulseConnection::Lock loop(*connection_);
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_read_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
        streamReady_ = false;
    }
    connection_->Disconnect();
    connection_.reset();
    loop_ = nullptr;
    Owner owner;
    {
        std::lock_guard lock(mutex_);
        open_ = false;
        running_ = false;
        owner = ReleaseOwnerLocked();
    }
    Send(owner, CaptureMessage::Close);
    return {};
}

void PulseCaptureDevice::OnStreamState(pa_stream* stream, void* data)
{
    auto* self = static_cast<PulseCaptureDevice*>(data);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && self->streamReady_) {
        self->streamReady_ = false;
        const int error = pa_context_errno(pa_stream_get_context(stream));
        // A source removed (unplugged, or its output unloaded) kills the streams that record it.
        self->FailInLoop(error == PA_ERR_KILLED
                             ? MakeError(ErrorCode::NotFound, "the input has gone")
                             : MakeError(ErrorCode::DeviceFailed, pa_strerror(error)));
    }
    pa_threaded_mainloop_signal(self->loop_, 0);
}

void PulseCaptureDevice::OnRead(pa_stream* stream, std::size_t, void* data)
{
    auto* self = static_cast<PulseCaptureDevice*>(data);
    self->ReadAvailable();
    // The first sound of this Start is here: the rest may come in longer pieces.
    if (!self->widened_ && self->streamReady_) {
        bool running = false;
        {
            std::lock_guard lock(self->mutex_);
            running = self->running_;
        }
        if (running) {
            const pa_buffer_attr longer = Fragments(kFragmentMilliseconds, self->sampleFormat_);
            Unref(pa_stream_set_buffer_attr(stream, &longer, nullptr, nullptr));
            self->widened_ = true;
        }
    }
}

void PulseCaptureDevice::ReadAvailable()
{
    for (int piece = 0; piece < 1000 && pa_stream_readable_size(stream_) > 0; ++piece) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        // A hole (no data, a length) is sound the server lost: silence keeps the time right.
        Take(static_cast<const std::byte*>(data), bytes);
        pa_stream_drop(stream_);
    }
}

void PulseCaptureDevice::Take(const std::byte* data, std::size_t bytes)
{
    std::unique_lock lock(mutex_);
    if (running_ && !failed_ && tap_ != nullptr && data != nullptr) {
        // What the server hands over at once is a period (a tenth of a second at most): the tap
        // sees it before any block it goes into can be handed back.
        const std::span samples(reinterpret_cast<const std::int16_t*>(data), bytes / 2);
        for (std::size_t from = 0; from < samples.size(); from += longestPeriod_) {
            tap_->OnPeriod(samples.subspan(from, std::min(longestPeriod_, samples.size() - from)));
        }
    }
    std::size_t offset = 0;
    // Sound that finds no block queued is lost, as with any capture device.
    while (running_ && !failed_ && queue_.Queued() != nullptr && offset < bytes) {
        CaptureBlock* block = queue_.Queued();
        std::size_t room = block->bufferLength - block->bytesRecorded;
        room -= room % bytesPerFrame_;
        const std::size_t part = std::min(room, bytes - offset);
        std::byte* target = block->data + block->bytesRecorded;
        if (data != nullptr) {
            std::memcpy(target, data + offset, part);
        } else {
            std::memset(target, 0, part);
        }
        block->bytesRecorded += static_cast<std::uint32_t>(part);
        offset += part;
        if (block->bytesRecorded + bytesPerFrame_ > block->bufferLength) {
            HandBack(lock);
        }
    }
}

void PulseCaptureDevice::FailInLoop(Error reason)
{
    std::unique_lock lock(mutex_);
    if (failed_ || callback_ == nullptr) {
        return;
    }
    failed_ = true;
    running_ = false;
    SendFailure(lock, std::move(reason));
}

} // namespace corvane::platform
