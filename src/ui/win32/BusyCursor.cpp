#include "ui/BusyCursor.h"

#include "ui/win32/Win32Dialog.h"

namespace corvane::ui {
namespace {

int depth = 0; // the BusyCursors alive (window thread only)

// The cursor that the window under the mouse asks for, as if the mouse had just moved.
void RefreshCursor()
{
    POINT point;
    if (!::GetCursorPos(&point)) {
        return;
    }
    const HWND window = ::WindowFromPoint(point);
    if (window == nullptr ||
        ::GetWindowThreadProcessId(window, nullptr) != ::GetCurrentThreadId()) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        return;
    }
    const LRESULT hit = ::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    ::SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                   MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

} // namespace

BusyCursor::BusyCursor()
{
    if (depth++ == 0) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    }
}

BusyCursor::~BusyCursor()
{
    if (--depth == 0) {
        RefreshCursor();
    }
}

bool win32::BusyCursorShown()
{
    return depth > 0;
}

} // namespace corvane::ui
