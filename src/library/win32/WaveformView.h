#pragma once

#include "waveform/PeakProfile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <windows.h>

namespace corvane::library {

// The band of the Windows player strip above its trackbar that draws the recording's waveform
// (one peak per pixel column, mirrored about the middle), the markers as ticks along its top and
// bottom edges and the position as a line across it, all in the system's colours: the sound in
// the button text colour blended halfway into the button face (the text colour itself in high
// contrast), the markers in the button text colour and the position in the highlight colour. It
// is drawn afresh from the system's colours whenever it is painted, and FollowColours repaints
// it when they changed. The band's width is the trackbar's track, from the thumb's centre at the
// start to it at the end, so that a column stands over the moment the thumb shows there. A click
// in it calls `seek` with the moment under the pointer. It is no control of its own for screen
// readers: the trackbar beside it says the position.
//
// Lifetime: a child window of the strip, which ends it; the object goes with its window.
// Threads: the window thread only.
class WaveformView final {
public:
    using Seek = std::function<void(std::uint32_t ms)>;

    // The band, shown, as a child of `parent`; null when the window could not be made.
    static WaveformView* Create(HWND parent, Seek seek);

    HWND Window() const { return window_; }

    // The waveform to draw; null for none (the band is left empty).
    void SetPeaks(std::shared_ptr<const waveform::PeakProfile> profile);
    bool HasPeaks() const { return peaks_ != nullptr; }
    // The sound's length (the trackbar's range), the markers and the position, in milliseconds.
    void Show(std::uint32_t lengthMs, const std::vector<std::uint32_t>& marks,
              std::uint32_t positionMs);
    // Repaints when the system's colours or its high contrast changed since the last paint.
    void FollowColours();

    // Draws the band into `dc` as it shows (WM_PAINT, and WM_PRINTCLIENT for whoever asks).
    void Paint(HDC dc);

private:
    struct Colours {
        COLORREF face = 0, sound = 0, mark = 0, position = 0;
        friend bool operator==(const Colours&, const Colours&) = default;
    };

    explicit WaveformView(Seek seek) : seek_(std::move(seek)) {}
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static Colours SystemColours();
    int XOf(std::uint32_t ms) const;
    void MakeColumns();

    HWND window_ = nullptr;
    Seek seek_;
    std::shared_ptr<const waveform::PeakProfile> peaks_;
    std::vector<float> columns_; // of peaks_ across the band's width
    int width_ = 0, height_ = 0;
    std::uint32_t lengthMs_ = 0;
    std::vector<std::uint32_t> marks_;
    std::uint32_t positionMs_ = 0;
    Colours painted_; // of the last paint
};

} // namespace corvane::library
