#include "platform/Files.h"

#include "platform/win32/Handle.h"
#include "platform/win32/WideText.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace corvane::platform {

using win32::ErrorOfSystem;
using win32::Handle;
using win32::Wide;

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

std::optional<std::uint64_t> RegularFileSize(std::FILE* stream)
{
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    LARGE_INTEGER size{};
    if (file == INVALID_HANDLE_VALUE || ::GetFileType(file) != FILE_TYPE_DISK ||
        ::GetFileSizeEx(file, &size) == 0 || size.QuadPart < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool ReadAt(std::FILE* stream, std::span<std::byte> into, std::uint64_t offset)
{
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::size_t done = 0;
    while (done < into.size()) {
        // An offset in OVERLAPPED reads there on a handle opened for plain reads too.
        OVERLAPPED at{};
        const std::uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position & 0xffffffffu);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD got = 0;
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(into.size() - done, 1u << 30));
        if (::ReadFile(file, into.data() + done, wanted, &got, &at) == 0 || got == 0) {
            return false;
        }
        done += got;
    }
    return true;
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

} // namespace corvane::platform
