#include "app/win32/SessionEnd.h"

namespace corvane::app {
namespace {

constexpr wchar_t kClass[] = L"CorvaneSessionEnd";

} // namespace

SessionEnd::SessionEnd(std::function<void()> finishWork) : finishWork_(std::move(finishWork))
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &SessionEnd::Procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    ::RegisterClassW(&windowClass); // fails harmlessly when registered before
    // Top-level and never shown: a message-only window would not be told of the session's end.
    window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, kClass, L"Corvane", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, windowClass.hInstance, this);
}

SessionEnd::~SessionEnd()
{
    if (window_ != nullptr) {
        ::DestroyWindow(window_);
    }
}

LRESULT CALLBACK SessionEnd::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<SessionEnd*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_QUERYENDSESSION:
        return TRUE; // nothing is lost: the work is finished when the end comes
    case WM_ENDSESSION:
        if (wParam != FALSE && self != nullptr && self->finishWork_) {
            self->finishWork_();
        }
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace corvane::app
