#include "ui/win32/ListLineTip.h"

#include "ui/win32/WideString.h"

// After windows.h (through the header above), which it needs.
#include <commctrl.h>

namespace corvane::ui::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 0x4C54;
constexpr UINT_PTR kToolId = 1;
// Wide enough for a line of a file's facts; a "\n" in the text breaks the line.
constexpr int kMaxTipWidth = 600;

TTTOOLINFOW Tool(HWND list)
{
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = list;
    tool.uId = kToolId;
    return tool;
}

} // namespace

ListLineTip::ListLineTip(HWND list, Source source) : list_(list), source_(std::move(source))
{
    // Owned by the top-level window, so that it shows above it.
    tip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, ::GetAncestor(list, GA_ROOT), nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    if (tip_ == nullptr) {
        return;
    }
    TTTOOLINFOW tool = Tool(list);
    wchar_t empty[] = L"";
    tool.lpszText = empty;
    ::SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    ::SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    ::SetWindowSubclass(list, &ListLineTip::ListProc, kSubclassId,
                        reinterpret_cast<DWORD_PTR>(this));
}

ListLineTip::~ListLineTip()
{
    if (list_ != nullptr) {
        ::RemoveWindowSubclass(list_, &ListLineTip::ListProc, kSubclassId);
    }
    if (tip_ != nullptr) {
        ::DestroyWindow(tip_);
    }
}

int ListLineTip::LineAt(POINT client) const
{
    RECT area{};
    ::GetClientRect(list_, &area);
    if (!::PtInRect(&area, client)) {
        return -1;
    }
    const LRESULT hit = ::SendMessageW(list_, LB_ITEMFROMPOINT, 0, MAKELPARAM(client.x, client.y));
    // The high word says the point is past the last line.
    return HIWORD(hit) != 0 ? -1 : static_cast<int>(LOWORD(hit));
}

void ListLineTip::Track()
{
    // Both at every call: a call with one of them alone ends the other on some systems (Wine).
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof track;
    track.dwFlags = TME_HOVER | TME_LEAVE;
    track.hwndTrack = list_;
    track.dwHoverTime = HOVER_DEFAULT;
    ::TrackMouseEvent(&track);
}

void ListLineTip::ShowAt(POINT client)
{
    const int line = LineAt(client);
    if (line < 0 || tip_ == nullptr || !source_) {
        return;
    }
    std::wstring text = ToWide(source_(line));
    if (text.empty()) {
        return;
    }
    TTTOOLINFOW tool = Tool(list_);
    tool.lpszText = text.data();
    ::SendMessageW(tip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    // Below the pointer, clear of its arrow.
    POINT screen = client;
    ::ClientToScreen(list_, &screen);
    const int below = ::GetSystemMetrics(SM_CYCURSOR) * 3 / 4;
    ::SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x, screen.y + below));
    ::SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    shownLine_ = line;
}

void ListLineTip::Hide()
{
    if (shownLine_ < 0) {
        return;
    }
    shownLine_ = -1;
    TTTOOLINFOW tool = Tool(list_);
    ::SendMessageW(tip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

LRESULT CALLBACK ListLineTip::ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR data)
{
    auto* self = reinterpret_cast<ListLineTip*>(data);
    const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    switch (message) {
    case WM_MOUSEMOVE:
        if (self->shownLine_ < 0) {
            self->Track(); // the hover counts from the last move
        } else if (self->LineAt(at) != self->shownLine_) {
            self->Hide();
            self->Track();
        }
        break;
    case WM_MOUSEHOVER:
        self->ShowAt(at);
        break;
    case WM_MOUSELEAVE:
        self->Hide();
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_MOUSEWHEEL:
    case WM_VSCROLL:
        self->Hide();
        break;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(list, &ListLineTip::ListProc, kSubclassId);
        self->list_ = nullptr;
        break;
    default:
        break;
    }
    return ::DefSubclassProc(list, message, wParam, lParam);
}

} // namespace corvane::ui::win32
