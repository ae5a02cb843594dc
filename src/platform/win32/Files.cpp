#include "platform/Files.h"

#include "platform/win32/WideText.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace corvane::platform {

namespace {

using win32::ErrorOfSystem;
using win32::Wide;

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle()
    {
        if (valid()) {
            ::CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    // Closes now; false when closing failed.
    bool close()
    {
        const bool closed = ::CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

bool WriteAll(HANDLE file, const std::byte* data, std::size_t size)
{
    while (size > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
        DWORD written = 0;
        if (::WriteFile(file, data, piece, &written, nullptr) == 0) {
            return false;
        }
        if (written == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// A name beside `path` that no other writer uses: the process id and a counter.
std::wstring TemporaryBeside(const std::wstring& path)
{
    static std::atomic<unsigned> counter{0};
    return path + L"." + std::to_wstring(::GetCurrentProcessId()) + L"." +
           std::to_wstring(counter++) + L".tmp";
}

} // namespace

bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

char PathSeparator()
{
    return '\\';
}

std::string ProgramSettingsFolder()
{
    return "c:\\Corvane\\";
}

std::vector<std::string> CommandLineArguments(int argc, char** argv)
{
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
        args.push_back(win32::Utf8(wide[i]));
    }
    ::LocalFree(wide);
    return args;
}

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    // "N": not inherited by programs started later.
    return ::_wfopen(Wide(path).c_str(), (Wide(mode) + L"N").c_str());
}

int OpenReadDescriptor(const std::string& path)
{
    return ::_wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

bool RemoveFile(const std::string& path)
{
    return ::DeleteFileW(Wide(path).c_str()) != 0;
}

bool CreateFolder(const std::string& path)
{
    return !path.empty() && ::CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool SameFile(const std::string& a, const std::string& b)
{
    const auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        const Handle file(::CreateFileW(
            Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        return file.valid() && ::GetFileInformationByHandle(file.get(), &info) != 0;
    };
    BY_HANDLE_FILE_INFORMATION first{};
    BY_HANDLE_FILE_INFORMATION second{};
    return identify(a, first) && identify(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

bool SyncFile(std::FILE* stream)
{
    return std::fflush(stream) == 0 && ::_commit(::_fileno(stream)) == 0;
}

Result<std::size_t> ReadFileStart(const std::string& path, std::span<std::byte> into)
{
    const Handle file(::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return MakeError(ErrorCode::NotRegularFile, "not a regular file");
        }
        return ErrorOfSystem(error, ErrorCode::ReadFailed);
    }
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
        return MakeError(ErrorCode::NotRegularFile, "not a regular file");
    }
    std::size_t filled = 0;
    while (filled < into.size()) {
        DWORD got = 0;
        if (::ReadFile(file.get(), into.data() + filled, static_cast<DWORD>(into.size() - filled),
                       &got, nullptr) == 0) {
            return ErrorOfSystem(::GetLastError(), ErrorCode::ReadFailed);
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    return filled;
}

Result<> ReplaceFileWhole(const std::string& path, std::span<const std::byte> bytes,
                          const std::function<void()>& beforeReplace)
{
    const std::wstring target = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return ErrorOfSystem(ERROR_ACCESS_DENIED, ErrorCode::WriteFailed);
    }

    const std::wstring temporary = TemporaryBeside(target);
    Handle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return ErrorOfSystem(::GetLastError(), ErrorCode::WriteFailed);
    }
    DWORD error = 0;
    if (!WriteAll(file.get(), bytes.data(), bytes.size()) || ::FlushFileBuffers(file.get()) == 0) {
        error = ::GetLastError();
    }
    if (!file.close() && error == 0) {
        error = ::GetLastError();
    }
    if (error == 0 && beforeReplace) {
        beforeReplace();
    }
    if (error == 0 && ::MoveFileExW(temporary.c_str(), target.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        error = ::GetLastError();
    }
    if (error != 0) {
        ::DeleteFileW(temporary.c_str());
        return ErrorOfSystem(error, ErrorCode::WriteFailed);
    }
    return {};
}

} // namespace corvane::platform
