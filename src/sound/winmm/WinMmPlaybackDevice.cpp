#include "sound/winmm/WinMmPlaybackDevice.h"

#include "system/win32/WideText.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

namespace corvane::platform {

namespace {

constexpr int kBufferCount = 4;

} // namespace

struct WinMmPlaybackDevice::Buffers {
    HWAVEOUT waveOut = nullptr;
    HANDLE event = nullptr; // set by wave-out when a buffer is done, and by Interrupt
    WAVEHDR headers[kBufferCount] = {};
    std::vector<std::byte> memory;
    std::int64_t framesWritten = 0; // since Open or the last Discard, which both start the
                                    // wave-out position at zero

    // A header that wave-out is not playing, or nullptr.
    WAVEHDR* Free()
    {
        for (WAVEHDR& header : headers) {
            if ((header.dwFlags & WHDR_INQUEUE) == 0) {
                return &header;
            }
        }
        return nullptr;
    }

    std::int64_t Position() const
    {
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        if (::waveOutGetPosition(waveOut, &time, sizeof time) != MMSYSERR_NOERROR ||
            time.wType != TIME_SAMPLES) {
            return framesWritten; // unknown: count nothing as pending
        }
        return time.u.sample;
    }
};

WinMmPlaybackDevice::WinMmPlaybackDevice() = default;

WinMmPlaybackDevice::~WinMmPlaybackDevice()
{
    Close();
}

Result<> WinMmPlaybackDevice::Open(const PcmFormat& format)
{
    Close();
    interrupted_ = false;
    if (format.channels < 1 || format.channels > 2 || format.sampleRate <= 0) {
        return MakeError(ErrorCode::Unsupported, "the sound output cannot play this format");
    }
    auto buffers = std::make_unique<Buffers>();
    buffers->event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (buffers->event == nullptr) {
        return win32::MultimediaError(MMSYSERR_NOMEM, false);
    }
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format.channels);
    wave.nSamplesPerSec = static_cast<DWORD>(format.sampleRate);
    wave.wBitsPerSample = 16;
    wave.nBlockAlign = static_cast<WORD>(format.channels * 2);
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    const MMRESULT opened =
        ::waveOutOpen(&buffers->waveOut, WAVE_MAPPER, &wave,
                      reinterpret_cast<DWORD_PTR>(buffers->event), 0, CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
        ::CloseHandle(buffers->event);
        return win32::MultimediaError(opened, false);
    }
    const std::size_t chunk =
        static_cast<std::size_t>(std::max<long>(format.sampleRate / 20, 1)) * wave.nBlockAlign;
    buffers->memory.assign(chunk * kBufferCount, std::byte{0});
    for (int i = 0; i < kBufferCount; ++i) {
        WAVEHDR& header = buffers->headers[i];
        header.lpData = reinterpret_cast<LPSTR>(buffers->memory.data() + i * chunk);
        header.dwBufferLength = static_cast<DWORD>(chunk);
        ::waveOutPrepareHeader(buffers->waveOut, &header, sizeof header);
    }
    buffers_ = std::move(buffers);
    channels_ = format.channels;
    return {};
}

Result<> WinMmPlaybackDevice::Write(std::span<const std::int16_t> samples)
{
    if (buffers_ == nullptr) {
        return MakeError(ErrorCode::DeviceFailed, "the sound output is not open");
    }
    const auto* bytes = reinterpret_cast<const std::byte*>(samples.data());
    std::size_t left = samples.size_bytes();
    while (left > 0) {
        if (interrupted_) {
            return MakeError(ErrorCode::Cancelled, "interrupted");
        }
        WAVEHDR* header = buffers_->Free();
        if (header == nullptr) {
            ::WaitForSingleObject(buffers_->event, 50);
            continue;
        }
        const std::size_t capacity = buffers_->memory.size() / kBufferCount;
        const std::size_t piece = std::min(left, capacity);
        std::memcpy(header->lpData, bytes, piece);
        header->dwBufferLength = static_cast<DWORD>(piece);
        const MMRESULT result = ::waveOutWrite(buffers_->waveOut, header, sizeof *header);
        if (result != MMSYSERR_NOERROR) {
            return win32::MultimediaError(result, false);
        }
        buffers_->framesWritten += static_cast<std::int64_t>(piece) / (2 * channels_);
        bytes += piece;
        left -= piece;
    }
    return {};
}

std::int64_t WinMmPlaybackDevice::PendingFrames()
{
    if (buffers_ == nullptr) {
        return 0;
    }
    const std::int64_t pending = buffers_->framesWritten - buffers_->Position();
    return std::max<std::int64_t>(pending, 0);
}

void WinMmPlaybackDevice::Discard()
{
    if (buffers_ == nullptr) {
        return;
    }
    ::waveOutReset(buffers_->waveOut);
    buffers_->framesWritten = 0; // Reset puts the position back to zero
}

void WinMmPlaybackDevice::Close()
{
    if (buffers_ == nullptr) {
        return;
    }
    ::waveOutReset(buffers_->waveOut);
    for (WAVEHDR& header : buffers_->headers) {
        ::waveOutUnprepareHeader(buffers_->waveOut, &header, sizeof header);
    }
    ::waveOutClose(buffers_->waveOut);
    ::CloseHandle(buffers_->event);
    buffers_.reset();
}

void WinMmPlaybackDevice::Interrupt()
{
    // Only the flag: Close may run on the other thread, so the handles are not touched here. A
    // waiting Write looks at the flag at least every 50 ms.
    interrupted_ = true;
}

} // namespace corvane::platform
