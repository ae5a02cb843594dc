#include "library/FolderWatch.h"

#include "system/win32/WideText.h"

#include <map>
#include <windows.h>

namespace corvane::library {
namespace {

// How often the window thread looks at the change notification. A thread timer ticks in
// whichever message loop runs on the thread, modal dialogs' and message boxes' included.
constexpr UINT kPollMs = 250;

// A directory removed while watched may linger as "delete pending" for as long as a handle to it
// is open, and ours is one: so whether it is still there is asked by its attributes, not by
// whether the notification handle still works.
bool FolderExists(const std::wstring& folder)
{
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

class FolderWatch::State {
public:
    explicit State(std::function<void()> changed) : changed_(std::move(changed)) {}
    ~State() { Stop(); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    bool Watch(const std::string& folder)
    {
        Stop();
        folder_ = platform::win32::Wide(folder);
        if (!FolderExists(folder_)) {
            return false;
        }
        change_ = ::FindFirstChangeNotificationW(
            folder_.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME);
        if (change_ == INVALID_HANDLE_VALUE) {
            return false;
        }
        timer_ = ::SetTimer(nullptr, 0, kPollMs, &State::OnTimer);
        if (timer_ == 0) {
            Stop();
            return false;
        }
        Watches()[timer_] = this;
        return true;
    }

    bool IsWatching() const { return change_ != INVALID_HANDLE_VALUE; }

private:
    // Thread timers carry no data of their own: each finds its watch by its id.
    static std::map<UINT_PTR, State*>& Watches()
    {
        static std::map<UINT_PTR, State*> watches; // window thread only
        return watches;
    }

    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR timer, DWORD)
    {
        const auto found = Watches().find(timer);
        if (found != Watches().end()) {
            found->second->Check();
        }
    }

    void Check()
    {
        bool changed = false;
        if (::WaitForSingleObject(change_, 0) == WAIT_OBJECT_0) {
            changed = true;
            if (!::FindNextChangeNotification(change_)) {
                Stop();
            }
        }
        if (IsWatching() && !FolderExists(folder_)) {
            Stop();
            changed = true; // its entries are gone with it
        }
        // Last: the handler may give this watch another folder, or end it.
        if (changed && changed_) {
            changed_();
        }
    }

    void Stop()
    {
        if (timer_ != 0) {
            ::KillTimer(nullptr, timer_);
            Watches().erase(timer_);
            timer_ = 0;
        }
        if (change_ != INVALID_HANDLE_VALUE) {
            ::FindCloseChangeNotification(change_);
            change_ = INVALID_HANDLE_VALUE;
        }
    }

    std::function<void()> changed_;
    std::wstring folder_;
    HANDLE change_ = INVALID_HANDLE_VALUE;
    UINT_PTR timer_ = 0;
};

FolderWatch::FolderWatch(std::function<void()> changed)
    : state_(std::make_unique<State>(std::move(changed)))
{
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::Watch(const std::string& folder)
{
    return state_->Watch(folder);
}

bool FolderWatch::IsWatching() const
{
    return state_->IsWatching();
}

} // namespace corvane::library
