#pragma once

#include "library/FileShell.h"

#include <QMimeData>
#include <QObject>
#include <memory>
#include <string>

namespace corvane::library {

// The freedesktop desktops' handling of files, over Qt: a copied or dragged file is handed over
// as its file:// URI (text/uri-list, beside GNOME's x-special/gnome-copied-files "copy" and the
// path as plain text), and Show in Folder asks the file manager that owns
// org.freedesktop.FileManager1 on the session bus to show it (ShowItems), opening the folder with
// the desktop's default program (QDesktopServices) when no file manager takes the call. Window
// thread only.
class QtFileShell final : public FileShell {
public:
    // `busAddress`: the bus the file manager is asked on; empty for the session bus.
    explicit QtFileShell(std::string busAddress = {});
    ~QtFileShell() override;
    QtFileShell(const QtFileShell&) = delete;
    QtFileShell& operator=(const QtFileShell&) = delete;

    platform::Result<> CopyToClipboard(ui::Dialog& owner, const std::string& path) override;
    void ShowInFolder(ui::Dialog& owner, const std::string& path, Done done) override;
    void DragLinesOut(ui::Dialog& window, int listId, FileOfLine fileOf) override;

    // What a copy or a drag of the file at `path` hands over (see above).
    static std::unique_ptr<QMimeData> FileMimeData(const std::string& path);
    // The file's URI: file:// and its absolute path, every byte but the unreserved characters of
    // a URL and "/" written as %XX.
    static std::string FileUri(const std::string& path);

private:
    void OpenFolder(const std::string& path, const Done& done);

    std::string busAddress_;
    QString busName_;                  // the connection's name, when it is one of our own
    std::unique_ptr<QObject> pending_; // the parent of the calls that have not ended
};

} // namespace corvane::library
