#pragma once

#include "library/FileShell.h"

#include <functional>
#include <string>
#include <windows.h>
// After windows.h, which it needs.
#include <objidl.h>

namespace corvane::library {

// Explorer's handling of files: a copied or dragged file is handed over as CF_HDROP (the file's
// full path) with the "Preferred DropEffect" of a copy, and Show in Folder starts Explorer with
// the file selected (explorer.exe /select,"<path>"). Window thread only; the drag needs OLE on
// that thread, which DragLinesOut starts (OleInitialize) and the destructor ends.
class Win32FileShell final : public FileShell {
public:
    // Starts `application` with the whole `commandLine` (its own name first, quoted), without a
    // shell between; the system's reason when it cannot.
    using StartProcess = std::function<platform::Result<>(const std::wstring& application,
                                                          const std::wstring& commandLine)>;
    // `start`: how Explorer is started; empty for CreateProcessW.
    explicit Win32FileShell(StartProcess start = {});
    ~Win32FileShell() override;
    Win32FileShell(const Win32FileShell&) = delete;
    Win32FileShell& operator=(const Win32FileShell&) = delete;

    platform::Result<> CopyToClipboard(ui::Dialog& owner, const std::string& path) override;
    void ShowInFolder(ui::Dialog& owner, const std::string& path, Done done) override;
    void DragLinesOut(ui::Dialog& window, int listId, FileOfLine fileOf) override;

    // A data object that offers the file at `path` as CF_HDROP and "Preferred DropEffect" (a
    // copy), as a drag hands it over; the caller releases it. nullptr when the path has no full
    // form.
    static IDataObject* FileDataObject(const std::string& path);

private:
    StartProcess start_;
    bool oleStarted_ = false;
};

} // namespace corvane::library
