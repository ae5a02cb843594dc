#pragma once

#include <functional>
#include <memory>
#include <string>

namespace corvane::library {

// Watches one folder for entries that appear, go or change name, made by this program or any
// other. Implemented by the window system (its notifications arrive in its event loop).
//
// Threads: the window thread; `changed` is called there, from the event loop, never from inside
// Watch.
class FolderWatch {
public:
    explicit FolderWatch(std::function<void()> changed);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Watches `folder` (UTF-8) instead of the one before; false when it cannot be watched (it is
    // missing, say), and nothing is watched then.
    bool Watch(const std::string& folder);
    // True while the folder last given is watched; false also once that folder has gone.
    bool IsWatching() const;

private:
    class State;
    std::unique_ptr<State> state_;
};

} // namespace corvane::library
