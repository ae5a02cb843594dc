#include "app/RecordingIndicators.h"

#include "app/RecordingNotices.h"
#include "resources/ResourceIds.h"
#include "ui/win32/WideString.h"
#include "ui/win32/Win32Dialog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <windows.h>
// Need windows.h before them.
#include <commctrl.h>
#include <uxtheme.h>

namespace corvane::app {
namespace {

// In dialog units: the meter spans the list's width in the room above it, beside the seconds
// counter; the notices take the strip below the list and the button, across both.
constexpr int kMeterHeight = 10, kMeterGap = 2;
// The notices and the meter's value in a smaller size of the window's font, so that two lines
// of notices fit their strip.
constexpr double kSmallFontScale = 0.75;
// The indicators' refresh, a timer of the main window beside its own two.
constexpr int kRefreshTimer = 0x4C56;

// The meter's scale, in tenths of a decibel from its floor to full scale, and its zones: green
// up to kAmberDbfs, amber up to kRedDbfs, red above (the colours of the Linux meter).
constexpr double kFloorDbfs = -60.0, kAmberDbfs = -12.0, kRedDbfs = -3.0;
constexpr int kMeterSteps = 600;

int MeterPosition(double dbfs)
{
    if (!std::isfinite(dbfs) || dbfs <= kFloorDbfs) {
        return 0;
    }
    return static_cast<int>(std::lround((std::min(dbfs, 0.0) - kFloorDbfs) * 10.0));
}

// The zone of a level: 0 green, 1 amber, 2 red.
int ZoneOf(double dbfs)
{
    return !std::isfinite(dbfs) || dbfs <= kAmberDbfs ? 0 : dbfs <= kRedDbfs ? 1 : 2;
}

constexpr COLORREF kZoneColours[] = {RGB(0x2a, 0x9a, 0x3a), RGB(0xb8, 0x7a, 0x00),
                                     RGB(0xe0, 0x3a, 0x3a)};

void Fill(HDC dc, const RECT& area, COLORREF colour)
{
    ::SetBkColor(dc, colour);
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

// The last moments of the input drawn over the meter's bar instead of its level: `peaks`
// (shares of full scale, oldest first) one per pixel column from the right end leftwards, each
// as tall as its level on the bar's scale, centred, in its zone's colour, on the window colour
// inside the shadow colour's frame.
void PaintInputWaveform(HWND meter, HDC dc, const std::vector<float>& peaks)
{
    RECT client{};
    ::GetClientRect(meter, &client);
    Fill(dc, client, ::GetSysColor(COLOR_BTNSHADOW));
    RECT inside = client;
    ::InflateRect(&inside, -1, -1);
    Fill(dc, inside, ::GetSysColor(COLOR_WINDOW));
    const int height = inside.bottom - inside.top;
    const int middle = inside.top + height / 2;
    const int columns =
        std::min(static_cast<int>(peaks.size()), static_cast<int>(inside.right - inside.left));
    for (int i = 0; i < columns; ++i) {
        const float peak = peaks[peaks.size() - 1 - static_cast<std::size_t>(i)];
        const double dbfs = peak > 0.0F ? 20.0 * std::log10(static_cast<double>(peak))
                                        : -std::numeric_limits<double>::infinity();
        const int position = MeterPosition(dbfs);
        if (position == 0) {
            continue;
        }
        const int half = static_cast<int>(
            std::lround(static_cast<double>(position) / kMeterSteps * height / 2.0));
        const int x = inside.right - 1 - i;
        Fill(dc, RECT{x, middle - half, x + 1, middle + std::max(half, 1)},
             kZoneColours[ZoneOf(dbfs)]);
    }
}

// Over the progress bar's own drawing, while it has peaks to show; its name and value stay the
// bar's, for screen readers.
LRESULT CALLBACK MeterProc(HWND meter, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                           DWORD_PTR data)
{
    const auto& peaks = *reinterpret_cast<const std::vector<float>*>(data);
    switch (message) {
    case WM_ERASEBKGND:
        if (!peaks.empty()) {
            return 1;
        }
        break;
    case WM_PAINT:
        if (!peaks.empty()) {
            PAINTSTRUCT paint{};
            const HDC dc = ::BeginPaint(meter, &paint);
            PaintInputWaveform(meter, dc, peaks);
            ::EndPaint(meter, &paint);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(meter, &MeterProc, 0);
        break;
    default:
        break;
    }
    return ::DefSubclassProc(meter, message, wParam, lParam);
}

RECT ClientRectOf(HWND control, HWND dialog)
{
    RECT rect{};
    ::GetWindowRect(control, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

} // namespace

// The meter (a progress bar and its value text) and the notice line are children of the main
// window, beside the template's controls.
class RecordingIndicators::State {
public:
    State(ui::Dialog& window, const recording::Recorder& recorder,
          const recording::RecordingController& controller);
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void Refresh();
    void Place();
    // `paused`: the value reads "Paused" instead.
    void SetLevel(double dbfs, bool paused);
    // Shows `text`; `alert` is the part of it that needs attention, or empty.
    void ShowNotice(const std::u16string& text, const std::u16string& alert);

    ui::Dialog& window_;
    const recording::Recorder& recorder_;
    const recording::RecordingController& controller_;
    HWND dialog_;
    HWND meter_ = nullptr;
    HWND value_ = nullptr;
    HWND notice_ = nullptr;
    HFONT small_ = nullptr;
    bool wasRecording_ = false;
    bool meterShown_ = false;
    int zone_ = -1;
    std::u16string valueText_;
    std::u16string noticeText_;
    std::u16string silentNote_; // after a Stop that saved a silent recording
    std::u16string shownAlert_; // the notice that was last announced, while it is shown
    std::vector<float> peaks_;  // the input's last moments drawn over the meter; none: its bar
};

RecordingIndicators::State::State(ui::Dialog& window, const recording::Recorder& recorder,
                                  const recording::RecordingController& controller)
    : window_(window), recorder_(recorder), controller_(controller),
      dialog_(ui::win32::DialogHandle(window))
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    const auto child = [&](const wchar_t* windowClass, const wchar_t* text, DWORD style) {
        return ::CreateWindowExW(0, windowClass, text, WS_CHILD | style, 0, 0, 0, 0, dialog_,
                                 nullptr, instance, nullptr);
    };
    // Its text is its name for screen readers; a progress bar does not show it.
    meter_ = child(PROGRESS_CLASSW, L"Input level", PBS_SMOOTH);
    value_ = child(L"STATIC", L"silence", SS_RIGHT | SS_CENTERIMAGE | SS_NOPREFIX);
    notice_ = child(L"STATIC", L"", SS_LEFT | SS_NOPREFIX);
    valueText_ = u"silence";
    // The zones' colours show only where the system's visual style does not draw the bar.
    ::SetWindowTheme(meter_, L"", L"");
    ::SendMessageW(meter_, PBM_SETRANGE32, 0, kMeterSteps);
    ::SetWindowSubclass(meter_, &MeterProc, 0, reinterpret_cast<DWORD_PTR>(&peaks_));

    if (const auto font = reinterpret_cast<HFONT>(::SendMessageW(dialog_, WM_GETFONT, 0, 0))) {
        LOGFONTW description{};
        ::GetObjectW(font, sizeof(description), &description);
        description.lfHeight =
            static_cast<LONG>(std::lround(description.lfHeight * kSmallFontScale));
        description.lfWidth = 0;
        description.lfWeight = FW_NORMAL;
        small_ = ::CreateFontIndirectW(&description);
    }
    for (const HWND control : {value_, notice_}) {
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(small_), FALSE);
    }
    Place();
    // The list and the button move and resize whenever the window lays out its controls.
    window_.OnLayout([this] { Place(); });
}

RecordingIndicators::State::~State()
{
    window_.OnLayout({});
    window_.KillTimer(kRefreshTimer);
    if (meter_ != nullptr && ::IsWindow(meter_)) {
        ::RemoveWindowSubclass(meter_, &MeterProc, 0); // the peaks go with this object
    }
    for (const HWND control : {meter_, value_, notice_}) {
        if (control != nullptr && ::IsWindow(control)) {
            ::DestroyWindow(control);
        }
    }
    if (small_ != nullptr) {
        ::DeleteObject(small_);
    }
}

void RecordingIndicators::State::Place()
{
    const HWND list = ui::win32::ControlHandle(window_, res::IDC_RECORDINGS_LIST);
    const HWND button = ui::win32::ControlHandle(window_, res::IDC_RECORD_BUTTON);
    if (list == nullptr || button == nullptr || meter_ == nullptr) {
        return;
    }
    const RECT listRect = ClientRectOf(list, dialog_);
    const RECT buttonRect = ClientRectOf(button, dialog_);
    RECT units{0, 0, kMeterGap, kMeterHeight};
    ::MapDialogRect(dialog_, &units);

    const HDC dc = ::GetDC(value_);
    const HGDIOBJ previous = ::SelectObject(dc, small_);
    SIZE valueSize{};
    ::GetTextExtentPoint32W(dc, L" -60.0 dBFS", 11, &valueSize);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, previous);
    ::ReleaseDC(value_, dc);

    const int meterBottom = listRect.top - units.right;
    const int meterTop = meterBottom - units.bottom;
    // It ends before the pause button, which sits beside the seconds counter above the list.
    LONG meterRight = listRect.right;
    if (const HWND pause = ui::win32::ControlHandle(window_, res::IDC_PAUSE_BUTTON)) {
        meterRight = std::min(meterRight, ClientRectOf(pause, dialog_).left - units.right);
    }
    const int width = meterRight - listRect.left;
    const int barWidth = std::max(0, width - static_cast<int>(valueSize.cx));
    ::MoveWindow(meter_, listRect.left, meterTop + 1, barWidth, units.bottom - 2, TRUE);
    ::MoveWindow(value_, listRect.left + barWidth, meterTop, width - barWidth, units.bottom, TRUE);
    const int noticeTop = std::max(listRect.bottom, buttonRect.bottom) + 1;
    ::MoveWindow(notice_, listRect.left, noticeTop, buttonRect.right - listRect.left,
                 2 * metrics.tmHeight + 2, TRUE);
}

void RecordingIndicators::State::SetLevel(double dbfs, bool paused)
{
    const int zone = ZoneOf(dbfs);
    if (zone != zone_) {
        static constexpr WPARAM kStates[] = {PBST_NORMAL, PBST_PAUSED, PBST_ERROR};
        ::SendMessageW(meter_, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(kZoneColours[zone]));
        ::SendMessageW(meter_, PBM_SETSTATE, kStates[zone], 0);
        zone_ = zone;
    }
    ::SendMessageW(meter_, PBM_SETPOS, static_cast<WPARAM>(MeterPosition(dbfs)), 0);
    const std::u16string text = paused ? std::u16string(kPausedText) : LevelText(dbfs);
    if (text != valueText_) {
        valueText_ = text;
        ::SetWindowTextW(value_, ui::win32::ToWide(text).c_str());
    }
}

void RecordingIndicators::State::Refresh()
{
    const bool recording = controller_.RecordingActive();
    const recording::InputLevel level = recorder_.Level();
    const std::int32_t seconds = recorder_.SecondsRecorded();
    // A full recording takes no more sound, so its input level is no longer shown.
    const bool showMeter = recording && seconds < recorder_.TimeLimit();
    if (showMeter != meterShown_) {
        meterShown_ = showMeter;
        for (const HWND control : {meter_, value_}) {
            ::ShowWindow(control, showMeter ? SW_SHOWNA : SW_HIDE);
        }
    }
    if (recording != wasRecording_) {
        if (recording) {
            silentNote_.clear();
            window_.SetTimer(kRefreshTimer, RecordingIndicators::kRefreshMs, [this] { Refresh(); });
        } else {
            window_.KillTimer(kRefreshTimer);
            // Only the sound the file holds counts, not what arrived once it was full.
            silentNote_ =
                NoticeAfterStop(controller_.SavedMp3Path(), level, recorder_.HoldsSound());
        }
        wasRecording_ = recording;
    }
    if (!recording) {
        ShowNotice(silentNote_, silentNote_);
        return;
    }
    const bool paused = controller_.RecordingPaused();
    // A slice of 10 ms per pixel: the last seconds of the input, scrolling; a pause takes no
    // sound, and the bar empties.
    RECT bar{};
    ::GetClientRect(meter_, &bar);
    peaks_ = paused ? std::vector<float>()
                    : recorder_.RecentPeaks(static_cast<std::size_t>(std::max(0L, bar.right - 2)));
    SetLevel(paused ? -std::numeric_limits<double>::infinity() : level.peakDbfs, paused);
    ::InvalidateRect(meter_, nullptr, FALSE);
    const RecordingNotice notice =
        NoticeWhileRecording(seconds, recorder_.TimeLimit(), level, recorder_.SecondsDropped(),
                             recorder_.TakePhase(), paused);
    ShowNotice(notice.text, notice.alert);
}

void RecordingIndicators::State::ShowNotice(const std::u16string& text, const std::u16string& alert)
{
    if (text != noticeText_) {
        noticeText_ = text;
        ::SetWindowTextW(notice_, ui::win32::ToWide(text).c_str());
        ::ShowWindow(notice_, text.empty() ? SW_HIDE : SW_SHOWNA);
    }
    // A notice that needs attention is announced once as it appears, not with each second
    // counted beside it.
    if (alert != shownAlert_) {
        shownAlert_ = alert;
        if (!alert.empty()) {
            ::NotifyWinEvent(EVENT_SYSTEM_ALERT, notice_, OBJID_CLIENT, CHILDID_SELF);
        }
    }
}

RecordingIndicators::RecordingIndicators(ui::Dialog& window, const recording::Recorder& recorder,
                                         const recording::RecordingController& controller)
    : state_(std::make_unique<State>(window, recorder, controller))
{
}

RecordingIndicators::~RecordingIndicators() = default;

void RecordingIndicators::Refresh()
{
    state_->Refresh();
}

} // namespace corvane::app
