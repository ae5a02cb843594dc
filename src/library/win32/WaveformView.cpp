/*
 * Draws a waveform band in a child window and turns clicks in it into seek times. The window
 * procedure finds its object through the window's user data, set at WM_NCCREATE and cleared at
 * WM_NCDESTROY, where the object is deleted. New peaks or a new width rebuild one value per pixel
 * column, while new times or colours only invalidate the window. Painting then reads the stored
 * state and remembers the colours it used, so that a later check can tell whether they changed.
 */
#include "library/win32/WaveformView.h"

#include <algorithm>
#include <windowsx.h>

namespace corvane::library {
namespace {

constexpr wchar_t kBandClass[] = L"CorvaneWaveform";

// Averages each channel in int, so the sum cannot overflow a byte: 0 and 240 give 120.
COLORREF Blend(COLORREF a, COLORREF b)
{
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
               (GetBValue(a) + GetBValue(b)) / 2);
}

bool HighContrast()
{
    // The system reads cbSize to know the structure, so it is set before the call; a failed call
    // counts as no high contrast.
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof(contrast);
    return ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) != 0 &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

// An opaque text call without text paints the rectangle in the background colour, which needs no
// brush to create and free. The right and bottom edges are excluded, and the DC keeps the new
// background colour.
void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    const RECT area{left, top, right, bottom};
    ::SetBkColor(dc, colour);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

} // namespace

WaveformView* WaveformView::Create(HWND parent, Seek seek)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    // The class is registered by the first band only; later ones find it here.
    if (::GetClassInfoW(instance, kBandClass, &windowClass) == 0) {
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = &WaveformView::Proc;
        windowClass.hInstance = instance;
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kBandClass;
        if (::RegisterClassW(&windowClass) == 0) {
            return nullptr;
        }
    }
    auto* view = new WaveformView(std::move(seek));
    view->window_ = ::CreateWindowExW(0, kBandClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                                      nullptr, instance, view);
    if (view->window_ == nullptr) {
        delete view;
        return nullptr;
    }
    return view;
}

LRESULT CALLBACK WaveformView::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<WaveformView*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY have no object and get the
    // default handling.
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
    case WM_SIZE:
        self->width_ = LOWORD(lParam);
        self->height_ = HIWORD(lParam);
        self->MakeColumns();
        return 0;
    case WM_ERASEBKGND:
        return 1; // Paint covers every pixel
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        const HDC dc = ::BeginPaint(window, &paint);
        self->Paint(dc);
        ::EndPaint(window, &paint);
        return 0;
    }
    case WM_PRINTCLIENT:
        self->Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        // A width of one pixel would make the divisor below zero.
        if (self->seek_ && self->lengthMs_ > 0 && self->width_ > 1) {
            // The product is taken in 64 bits because a long recording times a wide band can
            // exceed 32. With a width of 101 and a length of 10000 ms, x = 50 gives 5000 ms, and
            // the last column gives the full length.
            const int x = std::clamp(GET_X_LPARAM(lParam), 0, self->width_ - 1);
            self->seek_(static_cast<std::uint32_t>(static_cast<std::uint64_t>(x) * self->lengthMs_ /
                                                   static_cast<unsigned>(self->width_ - 1)));
        }
        return 0;
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // Nothing may use the object after this, including the pointer that Create returned; the
        // call below needs only the arguments.
        delete self;
        return ::DefWindowProcW(window, message, wParam, lParam);
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

WaveformView::Colours WaveformView::SystemColours()
{
    Colours colours;
    colours.face = ::GetSysColor(COLOR_BTNFACE);
    colours.mark = ::GetSysColor(COLOR_BTNTEXT);
    // A blend would weaken the contrast that the user asked for.
    colours.sound = HighContrast() ? colours.mark : Blend(colours.mark, colours.face);
    colours.position = ::GetSysColor(COLOR_HIGHLIGHT);
    return colours;
}

void WaveformView::SetPeaks(std::shared_ptr<const waveform::PeakProfile> profile)
{
    peaks_ = std::move(profile);
    MakeColumns();
}

void WaveformView::MakeColumns()
{
    columns_ = peaks_ && width_ > 0 ? peaks_->Columns(static_cast<std::size_t>(width_))
                                    : std::vector<float>();
    ::InvalidateRect(window_, nullptr, FALSE);
}

// Maps a time to a column, rounded to the nearest, with times past the end held at the last
// column. For a width of 101 and a length of 10000 ms, 149 ms gives column 1 and 150 ms gives
// column 2.
int WaveformView::XOf(std::uint32_t ms) const
{
    if (lengthMs_ == 0 || width_ <= 1) {
        return 0;
    }
    const std::uint64_t at = std::min(ms, lengthMs_);
    return static_cast<int>((at * static_cast<unsigned>(width_ - 1) + lengthMs_ / 2) / lengthMs_);
}

void WaveformView::Show(std::uint32_t lengthMs, const std::vector<std::uint32_t>& marks,
                        std::uint32_t positionMs)
{
    // Taken before the fields change, since XOf depends on the old length.
    const int shownX = XOf(positionMs_);
    const bool changed = lengthMs != lengthMs_ || marks != marks_;
    lengthMs_ = lengthMs;
    marks_ = marks;
    positionMs_ = positionMs;
    // A position that moves within the same pixel column causes no repaint.
    if (changed || XOf(positionMs) != shownX) {
        ::InvalidateRect(window_, nullptr, FALSE);
    }
}

void WaveformView::FollowColours()
{
    if (!(SystemColours() == painted_)) {
        ::InvalidateRect(window_, nullptr, FALSE);
    }
}

void WaveformView::Paint(HDC target)
{
    // Stored even when the band has no area, so FollowColours compares with the latest paint.
    painted_ = SystemColours();
    if (width_ <= 0 || height_ <= 0) {
        return;
    }
    // Drawn whole off the screen, then shown at once: no flicker at each tick.
    const HDC dc = ::CreateCompatibleDC(target);
    // Made from the target, because a new memory DC holds a monochrome bitmap and would yield
    // another one.
    const HBITMAP bitmap = ::CreateCompatibleBitmap(target, width_, height_);
    const HGDIOBJ previous = ::SelectObject(dc, bitmap);

    Fill(dc, 0, 0, width_, height_, painted_.face);
    const int middle = height_ / 2;
    // Keeps the mirrored bars inside the band: a height of 40 gives middle 20 and half 19, so a
    // full peak fills rows 1 to 39.
    const int half = (height_ - 1) / 2;
    const int count = std::min(static_cast<int>(columns_.size()), width_);
    for (int x = 0; x < count; ++x) {
        // Peaks are limited to 0 to 1 and rounded; a silent column still gets one pixel at the
        // middle.
        const int reach =
            static_cast<int>(std::clamp(columns_[static_cast<std::size_t>(x)], 0.0F, 1.0F) *
                                 static_cast<float>(half) +
                             0.5F);
        Fill(dc, x, middle - reach, x + 1, middle + reach + 1, painted_.sound);
    }
    if (lengthMs_ > 0) {
        const int reach = std::max(3, height_ / 4);
        for (const std::uint32_t mark : marks_) {
            const int x = XOf(mark);
            Fill(dc, x, 0, x + 1, reach, painted_.mark);
            Fill(dc, x, height_ - reach, x + 1, height_, painted_.mark);
        }
        const int x = XOf(positionMs_);
        // Drawn last, so it covers bars and ticks. The line is two pixels wide, x - 1 and x, but
        // one pixel at column 0.
        Fill(dc, std::max(0, x - 1), 0, std::min(width_, x + 1), height_, painted_.position);
    }

    ::BitBlt(target, 0, 0, width_, height_, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, previous);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

} // namespace corvane::library
