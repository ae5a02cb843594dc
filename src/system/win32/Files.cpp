#include "system/Files.h"

#include "system/win32/Handle.h"
#include "system/win32/WideText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <tuple>
#include <utility>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace corvane::platform {

using win32::ErrorOfSystem;
using win32::Handle;
using win32::Wide;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The lock of TryLockExclusive: one byte far beyond the end of any file the program writes. A
// Windows lock forbids others to read or write the bytes it covers; there it covers none.
constexpr std::uint64_t kLockOffset = std::uint64_t{1} << 62;

// Sets errno from GetLastError and returns `result`.
template <typename T> T Failed(T result)
{
    errno = win32::ErrnoOfSystem(::GetLastError());
    return result;
}

// An OVERLAPPED that makes a read or write on a plain handle happen at `position`.
OVERLAPPED At(std::uint64_t position)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(position & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    return at;
}

// How much of `rest` bytes one ReadFile or WriteFile takes.
DWORD Piece(std::size_t rest)
{
    return static_cast<DWORD>(std::min<std::size_t>(rest, 1u << 30));
}

HANDLE HandleOf(int fd)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// Seconds and nanoseconds since 1970 of a file time (tenths of a microsecond since 1601).
std::pair<std::int64_t, std::int64_t> UnixTime(const FILETIME& time)
{
    constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
    const std::int64_t ticks =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                  time.dwLowDateTime) -
        kTicksFrom1601To1970;
    std::int64_t seconds = ticks / 10000000;
    std::int64_t rest = ticks % 10000000;
    if (rest < 0) {
        --seconds;
        rest += 10000000;
    }
    return {seconds, rest * 100};
}

std::optional<FileFacts> FactsOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info) == 0) {
        return Failed(std::optional<FileFacts>());
    }
    FileFacts facts;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        facts.kind = FileFacts::Kind::Other;
    } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        facts.kind = FileFacts::Kind::Folder;
    } else {
        facts.kind = ::GetFileType(file) == FILE_TYPE_DISK ? FileFacts::Kind::Regular
                                                           : FileFacts::Kind::Other;
    }
    facts.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    std::tie(facts.modifiedSeconds, facts.modifiedNanoseconds) = UnixTime(info.ftLastWriteTime);
    facts.volume = info.dwVolumeSerialNumber;
    facts.fileId = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return facts;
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
        OVERLAPPED at = At(offset + done);
        DWORD got = 0;
        if (::ReadFile(file, into.data() + done, Piece(into.size() - done), &got, &at) == 0 ||
            got == 0) {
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

std::optional<FileFacts> InspectPath(const std::string& path)
{
    const Handle file(
        ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        return Failed(std::optional<FileFacts>());
    }
    return FactsOf(file.get());
}

bool PathExists(const std::string& path)
{
    return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0 ||
           Failed(false);
}

bool RenameNoReplace(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken, atomically.
    return ::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0 ||
           Failed(false);
}

bool SyncFolder(const std::string& path)
{
    const Handle folder(::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return (folder.valid() && ::FlushFileBuffers(folder.get()) != 0) || Failed(false);
}

int OpenDescriptor(const std::string& path, OpenFor purpose)
{
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    if (purpose == OpenFor::CreateOrWrite) {
        access = GENERIC_WRITE;
        disposition = OPEN_ALWAYS;
        flags = FILE_ATTRIBUTE_NORMAL;
    } else if (purpose == OpenFor::Update) {
        access = GENERIC_READ | GENERIC_WRITE;
    }
    const HANDLE file =
        ::CreateFileW(Wide(path).c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Failed(-1);
    }
    if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(file, &info) != 0 &&
            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            ::CloseHandle(file);
            errno = ELOOP;
            return -1;
        }
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        ::CloseHandle(file);
        errno = EMFILE;
    }
    return fd;
}

bool CloseDescriptor(int fd)
{
    // Windows may release the lock of a closed handle only later; it is released now.
    OVERLAPPED at = At(kLockOffset);
    ::UnlockFileEx(HandleOf(fd), 0, 1, 0, &at);
    return ::_close(fd) == 0;
}

bool TryLockExclusive(int fd)
{
    OVERLAPPED at = At(kLockOffset);
    if (::LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &at) != 0) {
        return true;
    }
    errno = ::GetLastError() == ERROR_LOCK_VIOLATION ? EWOULDBLOCK
                                                     : win32::ErrnoOfSystem(::GetLastError());
    return false;
}

std::int64_t WriteSome(int fd, const void* data, std::size_t size)
{
    return ::_write(fd, data, Piece(size));
}

bool WriteAt(int fd, std::span<const std::byte> bytes, std::uint64_t offset)
{
    const HANDLE file = HandleOf(fd);
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED at = At(offset + done);
        DWORD written = 0;
        if (::WriteFile(file, bytes.data() + done, Piece(bytes.size() - done), &written, &at) ==
            0) {
            return Failed(false);
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

bool Truncate(int fd, std::uint64_t size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFileInformationByHandle(HandleOf(fd), FileEndOfFileInfo, &end, sizeof end) != 0 ||
           Failed(false);
}

bool SeekTo(int fd, std::uint64_t offset)
{
    return ::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) >= 0;
}

bool SyncData(int fd)
{
    return ::FlushFileBuffers(HandleOf(fd)) != 0 || Failed(false);
}

bool SyncDescriptor(int fd)
{
    return SyncData(fd);
}

std::optional<FileFacts> InspectDescriptor(int fd)
{
    const HANDLE file = HandleOf(fd);
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return std::nullopt;
    }
    return FactsOf(file);
}

} // namespace corvane::platform
