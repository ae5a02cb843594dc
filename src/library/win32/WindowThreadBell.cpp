#include "library/WindowThreadBell.h"

#include <windows.h>

namespace corvane::library {
namespace {

constexpr UINT kRing = WM_APP + 7;
constexpr wchar_t kClassName[] = L"CorvaneWindowThreadBell";

} // namespace

// A message-only window of the window thread: PostMessage reaches it from any thread, and every
// message loop of the thread (modal ones too) dispatches to it. Messages still queued for it
// when it is destroyed are dropped.
class WindowThreadBell::State {
public:
    explicit State(std::function<void()> rung) : rung_(std::move(rung))
    {
        const HINSTANCE instance = ::GetModuleHandleW(nullptr);
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = &State::Proc;
        cls.hInstance = instance;
        cls.lpszClassName = kClassName;
        ::RegisterClassExW(&cls); // fails harmlessly when it is registered already
        hwnd_ = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  instance, nullptr);
        if (hwnd_ != nullptr) {
            ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
    }
    ~State()
    {
        if (hwnd_ != nullptr) {
            ::DestroyWindow(hwnd_);
        }
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void Ring()
    {
        if (hwnd_ != nullptr) {
            ::PostMessageW(hwnd_, kRing, 0, 0);
        }
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == kRing) {
            if (auto* state = reinterpret_cast<State*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
                state->rung_();
            }
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    const std::function<void()> rung_;
    HWND hwnd_ = nullptr;
};

WindowThreadBell::WindowThreadBell(std::function<void()> rung)
    : state_(std::make_unique<State>(std::move(rung)))
{
}

WindowThreadBell::~WindowThreadBell() = default;

void WindowThreadBell::Ring()
{
    state_->Ring();
}

} // namespace corvane::library
