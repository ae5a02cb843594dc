#include "library/FolderWatch.h"

#include <QFile>
#include <QFileSystemWatcher>

namespace corvane::library {

// Qt's watcher: inotify on Linux. A folder that goes ends its watch, which IsWatching then shows.
class FolderWatch::State {
public:
    QFileSystemWatcher watcher;
};

FolderWatch::FolderWatch(std::function<void()> changed) : state_(std::make_unique<State>())
{
    QObject::connect(&state_->watcher, &QFileSystemWatcher::directoryChanged, &state_->watcher,
                     [changed = std::move(changed)] { changed(); });
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::Watch(const std::string& folder)
{
    QFileSystemWatcher& watcher = state_->watcher;
    if (!watcher.directories().isEmpty()) {
        watcher.removePaths(watcher.directories());
    }
    // The name's bytes as the file system holds them, whatever the locale.
    watcher.addPath(QFile::decodeName(QByteArray::fromStdString(folder)));
    return IsWatching();
}

bool FolderWatch::IsWatching() const
{
    return !state_->watcher.directories().isEmpty();
}

} // namespace corvane::library
