#include "sound/winmm/WinMmCaptureDevice.h"

#include "system/win32/WideText.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

namespace corvane::platform {

namespace {

constexpr int kBufferCount = 4;
// Wave-in reports no error when its source goes (a sound server that dies): it just stops handing
// buffers back. Ten times the buffers' length with none back means the input is gone.
constexpr std::chrono::milliseconds kSilentInputLimit{4000};

} // namespace

struct WinMmCaptureDevice::Buffers {
    HWAVEIN waveIn = nullptr;
    HANDLE event = nullptr; // set by wave-in when a buffer is done, and by us to wake the thread
    WAVEHDR headers[kBufferCount] = {};
    std::vector<std::byte> memory;
    int next = 0; // the header that wave-in fills first

    bool Queue(WAVEHDR& header) const
    {
        header.dwBytesRecorded = 0;
        header.dwFlags &= ~WHDR_DONE;
        return ::waveInAddBuffer(waveIn, &header, sizeof header) == MMSYSERR_NOERROR;
    }
};

WinMmCaptureDevice::WinMmCaptureDevice() = default;

WinMmCaptureDevice::~WinMmCaptureDevice()
{
    (void)Close();
}

Result<> WinMmCaptureDevice::Open(const CaptureFormat& format, CaptureCallback callback,
                                  std::uintptr_t instance)
{
    std::unique_lock lock(mutex_);
    if (buffers_ != nullptr) {
        return MakeError(ErrorCode::Busy, "the sound input is already open");
    }
    if (format.formatTag != 1 || format.bitsPerSample != 16 || format.channels == 0) {
        return MakeError(ErrorCode::Unsupported, "only 16-bit PCM can be recorded");
    }
    auto buffers = std::make_unique<Buffers>();
    buffers->event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = format.channels;
    wave.nSamplesPerSec = format.samplesPerSecond;
    wave.wBitsPerSample = 16;
    wave.nBlockAlign = static_cast<WORD>(format.channels * 2);
    wave.nAvgBytesPerSec = format.samplesPerSecond * wave.nBlockAlign;
    const MMRESULT opened =
        buffers->event == nullptr
            ? MMSYSERR_NOMEM
            : ::waveInOpen(&buffers->waveIn, WAVE_MAPPER, &wave,
                           reinterpret_cast<DWORD_PTR>(buffers->event), 0, CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
        if (buffers->event != nullptr) {
            ::CloseHandle(buffers->event);
        }
        return win32::MultimediaError(opened, true);
    }

    // A tenth of a second per buffer, whole frames.
    const std::uint32_t chunk =
        std::max<std::uint32_t>(format.samplesPerSecond / 10, 1) * wave.nBlockAlign;
    buffers->memory.assign(static_cast<std::size_t>(chunk) * kBufferCount, std::byte{0});
    MMRESULT result = MMSYSERR_NOERROR;
    for (int i = 0; i < kBufferCount && result == MMSYSERR_NOERROR; ++i) {
        WAVEHDR& header = buffers->headers[i];
        header.lpData = reinterpret_cast<LPSTR>(buffers->memory.data() + i * chunk);
        header.dwBufferLength = chunk;
        result = ::waveInPrepareHeader(buffers->waveIn, &header, sizeof header);
        if (result == MMSYSERR_NOERROR) {
            result = ::waveInAddBuffer(buffers->waveIn, &header, sizeof header);
        }
    }
    if (result != MMSYSERR_NOERROR) {
        ::waveInReset(buffers->waveIn);
        for (WAVEHDR& header : buffers->headers) {
            if ((header.dwFlags & WHDR_PREPARED) != 0) {
                ::waveInUnprepareHeader(buffers->waveIn, &header, sizeof header);
            }
        }
        ::waveInClose(buffers->waveIn);
        ::CloseHandle(buffers->event);
        return win32::MultimediaError(result, true);
    }

    buffers_ = std::move(buffers);
    ResetLocked(callback, instance, wave.nBlockAlign);
    running_ = stopRequested_ = failed_ = quit_ = false;
    thread_ = std::thread([this] { Run(); });
    lock.unlock();
    Send({callback, instance}, CaptureMessage::Open);
    return {};
}

Result<> WinMmCaptureDevice::Start()
{
    std::lock_guard lock(mutex_);
    if (buffers_ == nullptr) {
        return NotOpen();
    }
    if (running_) {
        return {};
    }
    const MMRESULT result = ::waveInStart(buffers_->waveIn);
    if (result != MMSYSERR_NOERROR) {
        return win32::MultimediaError(result, true);
    }
    running_ = true;
    failed_ = false;
    lastBuffer_ = std::chrono::steady_clock::now();
    return {};
}

Result<> WinMmCaptureDevice::Stop()
{
    std::unique_lock lock(mutex_);
    if (buffers_ == nullptr) {
        return NotOpen();
    }
    running_ = false;
    stopRequested_ = true;
    ::SetEvent(buffers_->event);
    wake_.wait(lock, [this] { return !stopRequested_; });
    return {};
}

Result<> WinMmCaptureDevice::Close()
{
    {
        std::lock_guard lock(mutex_);
        if (buffers_ == nullptr) {
            return NotOpen();
        }
        quit_ = true;
        running_ = false;
        ::SetEvent(buffers_->event);
    }
    thread_.join();
    Owner owner;
    {
        std::lock_guard lock(mutex_);
        ::waveInReset(buffers_->waveIn);
        for (WAVEHDR& header : buffers_->headers) {
            ::waveInUnprepareHeader(buffers_->waveIn, &header, sizeof header);
        }
        ::waveInClose(buffers_->waveIn);
        ::CloseHandle(buffers_->event);
        buffers_.reset();
        running_ = stopRequested_ = quit_ = false;
        owner = ReleaseOwnerLocked();
    }
    Send(owner, CaptureMessage::Close);
    return {};
}

// Copies captured sound into the queued block, handing it back whenever it is full; sound that
// finds no block is lost, as with any capture device.
void WinMmCaptureDevice::Consume(std::unique_lock<std::mutex>& lock, const std::byte* data,
                                 std::uint32_t size)
{
    while (size > 0 && queue_.Queued() != nullptr) {
        CaptureBlock& block = *queue_.Queued();
        const std::uint32_t room =
            (block.bufferLength - block.bytesRecorded) / bytesPerFrame_ * bytesPerFrame_;
        const std::uint32_t piece = std::min(room, size);
        std::memcpy(block.data + block.bytesRecorded, data, piece);
        block.bytesRecorded += piece;
        data += piece;
        size -= piece;
        if (block.bytesRecorded + bytesPerFrame_ > block.bufferLength) {
            HandBack(lock); // the callback may queue the next block for the rest
        }
    }
}

// Takes the finished wave-in buffers in the order they were filled; queues each again when
// `requeue`. The number taken, or -1 when wave-in refused one (capture cannot go on).
int WinMmCaptureDevice::TakeDoneBuffers(std::unique_lock<std::mutex>& lock, bool requeue)
{
    int taken = 0;
    for (; taken < kBufferCount; ++taken) {
        WAVEHDR& header = buffers_->headers[buffers_->next];
        if ((header.dwFlags & WHDR_DONE) == 0) {
            break;
        }
        // The tap sees the period before any block it goes into is handed back; it returns at
        // once and calls nothing of ours, so the lock may stay held.
        const std::uint32_t frames = header.dwBytesRecorded / bytesPerFrame_;
        if (tap_ != nullptr && frames > 0) {
            tap_->OnPeriod(std::span(reinterpret_cast<const std::int16_t*>(header.lpData),
                                     frames * bytesPerFrame_ / 2));
        }
        Consume(lock, reinterpret_cast<const std::byte*>(header.lpData), header.dwBytesRecorded);
        buffers_->next = (buffers_->next + 1) % kBufferCount;
        if (requeue && !buffers_->Queue(header)) {
            return -1;
        }
    }
    return taken;
}

void WinMmCaptureDevice::Run()
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (stopRequested_) {
            // Reset hands every buffer back, the one being filled with what it holds; they are
            // queued again, for a later Start, once their sound has been taken.
            ::waveInReset(buffers_->waveIn);
            (void)TakeDoneBuffers(lock, false);
            for (WAVEHDR& header : buffers_->headers) {
                if ((header.dwFlags & WHDR_DONE) != 0) {
                    buffers_->Queue(header);
                }
            }
            buffers_->next = 0;
            if (queue_.Queued() != nullptr && queue_.Queued()->bytesRecorded > 0) {
                HandBack(lock);
            }
            stopRequested_ = false;
            wake_.notify_all();
            continue;
        }
        std::optional<Error> failure;
        if (running_ && !failed_) {
            const int taken = TakeDoneBuffers(lock, true);
            const auto now = std::chrono::steady_clock::now();
            if (taken > 0) {
                lastBuffer_ = now;
            } else if (taken < 0) {
                failure = MakeError(ErrorCode::DeviceFailed, "wave-in refused a buffer");
            } else if (now - lastBuffer_ > kSilentInputLimit) {
                failure = MakeError(ErrorCode::DeviceFailed, "the sound input delivers no sound");
            }
        }
        if (failure) {
            failed_ = true;
            SendFailure(lock, std::move(*failure));
            continue;
        }
        const HANDLE event = buffers_->event;
        lock.unlock();
        ::WaitForSingleObject(event, 100);
        lock.lock();
    }
}

} // namespace corvane::platform
