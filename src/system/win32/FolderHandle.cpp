#include "system/FolderHandle.h"

#include "system/win32/WideText.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace corvane::platform {

using win32::Wide;

struct FolderHandle::State {
    std::string path;
    HANDLE folder = INVALID_HANDLE_VALUE;
    ~State() { ::CloseHandle(folder); }
};

namespace {

bool IsEntryName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\:") == std::string::npos;
}

Error Failure(int error, ErrorCode otherwise)
{
    return ErrnoError(error, otherwise);
}

Error SystemFailure(ErrorCode otherwise)
{
    return Failure(win32::ErrnoOfSystem(::GetLastError()), otherwise);
}

} // namespace

Result<FolderHandle> FolderHandle::Open(const std::string& path)
{
    // Without delete sharing the folder cannot be renamed or removed while it is held, so what
    // is made in it stays at its path.
    const HANDLE folder =
        ::CreateFileW(Wide(path.empty() ? "." : path).c_str(), FILE_LIST_DIRECTORY,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return SystemFailure(ErrorCode::NotFound);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(folder, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::CloseHandle(folder);
        return Failure(ENOTDIR, ErrorCode::NotFound);
    }
    auto state = std::make_shared<State>();
    state->path = path;
    state->folder = folder;
    FolderHandle handle;
    handle.state_ = std::move(state);
    return handle;
}

const std::string& FolderHandle::Path() const
{
    static const std::string none;
    return state_ ? state_->path : none;
}

std::optional<std::string> FolderHandle::CurrentPath() const
{
    if (!state_) {
        return std::nullopt;
    }
    // The folder cannot move while it is held.
    std::string path = state_->path.empty() ? std::string(".\\") : state_->path;
    if (!IsPathSeparator(path.back())) {
        path += PathSeparator();
    }
    return path;
}

bool FolderHandle::Moved() const
{
    return false; // held without delete sharing, it cannot be renamed or removed
}

namespace {

std::string Join(const std::string& folder, std::string_view name)
{
    std::string path = folder.empty() ? std::string(".\\") : folder;
    if (!IsPathSeparator(path.back())) {
        path += PathSeparator();
    }
    return path + std::string(name);
}

} // namespace

Result<int> FolderHandle::CreateNew(std::string_view name) const
{
    if (!state_ || !IsEntryName(name)) {
        return Failure(EINVAL, ErrorCode::NotFound);
    }
    // CREATE_NEW fails on any entry of the name, a reparse point included, without following it.
    const HANDLE file =
        ::CreateFileW(Wide(Join(state_->path, name)).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return SystemFailure(ErrorCode::WriteFailed);
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        ::CloseHandle(file);
        return Failure(EMFILE, ErrorCode::WriteFailed);
    }
    return fd;
}

Result<int> FolderHandle::OpenExisting(std::string_view name, OpenFor purpose) const
{
    if (!state_ || !IsEntryName(name) || purpose == OpenFor::CreateOrWrite) {
        return Failure(EINVAL, ErrorCode::NotFound);
    }
    // OpenDescriptor refuses a reparse point (ELOOP) for Read and Update.
    const Result<int> opened = OpenDescriptor(Join(state_->path, name), purpose);
    if (!opened) {
        if (opened.error().systemError == ELOOP) {
            return Error{ErrorCode::NotRegularFile, "it is a link, not a file", ELOOP};
        }
        return opened.error();
    }
    const int fd = opened.value();
    const Result<FileFacts> facts = InspectDescriptor(fd);
    if (!facts || facts.value().kind != FileFacts::Kind::Regular) {
        (void)CloseDescriptor(fd);
        return Error{ErrorCode::NotRegularFile, "it is not a regular file",
                     facts && facts.value().kind == FileFacts::Kind::Folder ? EISDIR : ENXIO};
    }
    return fd;
}

Result<FileFacts> FolderHandle::Inspect(std::string_view name) const
{
    if (!state_ || !IsEntryName(name)) {
        return Failure(EINVAL, ErrorCode::NotFound);
    }
    return InspectPath(Join(state_->path, name));
}

Result<> FolderHandle::Remove(std::string_view name) const
{
    const Result<FileFacts> facts = Inspect(name);
    if (!facts) {
        return facts.error();
    }
    if (facts.value().kind == FileFacts::Kind::Folder) {
        return Failure(EISDIR, ErrorCode::WriteFailed);
    }
    // DeleteFileW removes a link itself, never its target.
    if (::DeleteFileW(Wide(Join(state_->path, name)).c_str()) == 0) {
        return SystemFailure(ErrorCode::WriteFailed);
    }
    return {};
}

Result<> FolderHandle::RenameNoReplace(std::string_view from, std::string_view to) const
{
    if (!state_ || !IsEntryName(from) || !IsEntryName(to)) {
        return Failure(EINVAL, ErrorCode::NotFound);
    }
    const Result<bool> renamed =
        platform::RenameNoReplace(Join(state_->path, from), Join(state_->path, to));
    if (!renamed) {
        return renamed.error();
    }
    if (!renamed.value()) {
        return Failure(EEXIST, ErrorCode::WriteFailed);
    }
    return {};
}

Result<> FolderHandle::Sync() const
{
    if (!state_) {
        return Failure(EINVAL, ErrorCode::NotFound);
    }
    // Names reach the disk with each move (write-through); a failed flush here changes nothing.
    (void)SyncFolder(state_->path.empty() ? std::string(".") : state_->path);
    return {};
}

Result<FileStream> StreamOfDescriptor(int fd, const char* mode)
{
    std::FILE* stream = ::_fdopen(fd, mode);
    if (stream == nullptr) {
        const int error = errno;
        ::_close(fd);
        return Failure(error, ErrorCode::WriteFailed);
    }
    return FileStream(stream);
}

} // namespace corvane::platform
