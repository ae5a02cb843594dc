#include "system/Files.h"

#include "system/FileFailures.h"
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

// Done, or the Error of the Windows call that just failed.
Result<> Done(bool succeeded, ErrorCode otherwise)
{
    if (succeeded) {
        return {};
    }
    return ErrorOfSystem(::GetLastError(), otherwise);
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

Result<FileFacts> FactsOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info) == 0) {
        return ErrorOfSystem(::GetLastError(), ErrorCode::ReadFailed);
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

Result<FileStream> OpenFile(const std::string& path, const char* mode)
{
    // "N": not inherited by programs started later.
    std::FILE* stream = ::_wfopen(Wide(path).c_str(), (Wide(mode) + L"N").c_str());
    if (stream == nullptr) {
        return ErrnoError(errno, files::FailureOfMode(mode));
    }
    return FileStream(stream);
}

Result<int> OpenReadDescriptor(const std::string& path)
{
    const int fd = ::_wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        return ErrnoError(errno, ErrorCode::ReadFailed);
    }
    return fd;
}

Result<> RemoveFile(const std::string& path)
{
    return Done(::DeleteFileW(Wide(path).c_str()) != 0, ErrorCode::WriteFailed);
}

Result<> CreateFolder(const std::string& path)
{
    if (path.empty()) {
        return ErrnoError(ENOENT, ErrorCode::WriteFailed);
    }
    return Done(::CreateDirectoryW(Wide(path).c_str(), nullptr) != 0, ErrorCode::WriteFailed);
}

Result<std::uint64_t> FreeSpace(const std::string& path)
{
    ULARGE_INTEGER available{};
    if (::GetDiskFreeSpaceExW(Wide(path).c_str(), &available, nullptr, nullptr) == 0) {
        return ErrorOfSystem(::GetLastError(), ErrorCode::ReadFailed);
    }
    return static_cast<std::uint64_t>(available.QuadPart);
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

Result<> SyncFile(std::FILE* stream)
{
    if (std::fflush(stream) != 0 || ::_commit(::_fileno(stream)) != 0) {
        return ErrnoError(errno, ErrorCode::WriteFailed);
    }
    return {};
}

Result<std::uint64_t> RegularFileSize(std::FILE* stream)
{
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    if (file == INVALID_HANDLE_VALUE) {
        return ErrnoError(EBADF, ErrorCode::ReadFailed);
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        return MakeError(ErrorCode::NotRegularFile, "not a regular file");
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file, &size) == 0) {
        return ErrorOfSystem(::GetLastError(), ErrorCode::ReadFailed);
    }
    if (size.QuadPart < 0) {
        return MakeError(ErrorCode::NotRegularFile, "not a regular file");
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

Result<> ReadAt(std::FILE* stream, std::span<std::byte> into, std::uint64_t offset)
{
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    if (file == INVALID_HANDLE_VALUE) {
        return ErrnoError(EBADF, ErrorCode::ReadFailed);
    }
    std::size_t done = 0;
    while (done < into.size()) {
        OVERLAPPED at = At(offset + done);
        DWORD got = 0;
        if (::ReadFile(file, into.data() + done, Piece(into.size() - done), &got, &at) == 0) {
            const DWORD error = ::GetLastError();
            return error == ERROR_HANDLE_EOF ? files::FileEndsEarly()
                                             : ErrorOfSystem(error, ErrorCode::ReadFailed);
        }
        if (got == 0) {
            return files::FileEndsEarly();
        }
        done += got;
    }
    return {};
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

Result<FileFacts> InspectPath(const std::string& path)
{
    const Handle file(
        ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid()) {
        return ErrorOfSystem(::GetLastError(), ErrorCode::ReadFailed);
    }
    return FactsOf(file.get());
}

bool PathExists(const std::string& path)
{
    return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<> RenameFile(const std::string& from, const std::string& to)
{
    return Done(::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0,
                ErrorCode::WriteFailed);
}

Result<bool> RenameNoReplace(const std::string& from, const std::string& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken, atomically.
    if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
        return true;
    }
    const DWORD error = ::GetLastError();
    if (win32::ErrnoOfSystem(error) == EEXIST) {
        return false;
    }
    return ErrorOfSystem(error, ErrorCode::WriteFailed);
}

Result<> SyncFolder(const std::string& path)
{
    const Handle folder(::CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return Done(folder.valid() && ::FlushFileBuffers(folder.get()) != 0, ErrorCode::WriteFailed);
}

Result<int> OpenDescriptor(const std::string& path, OpenFor purpose)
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
    const ErrorCode otherwise =
        purpose == OpenFor::CreateOrWrite ? ErrorCode::WriteFailed : ErrorCode::ReadFailed;
    const HANDLE file =
        ::CreateFileW(Wide(path).c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return ErrorOfSystem(::GetLastError(), otherwise);
    }
    if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(file, &info) != 0 &&
            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            ::CloseHandle(file);
            return ErrnoError(ELOOP, otherwise);
        }
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        ::CloseHandle(file);
        return ErrnoError(EMFILE, otherwise);
    }
    return fd;
}

Result<> CloseDescriptor(int fd)
{
    // Windows may release the lock of a closed handle only later; it is released now.
    OVERLAPPED at = At(kLockOffset);
    ::UnlockFileEx(HandleOf(fd), 0, 1, 0, &at);
    if (::_close(fd) != 0) {
        return ErrnoError(errno, ErrorCode::WriteFailed);
    }
    return {};
}

Result<> TryLockExclusive(int fd)
{
    OVERLAPPED at = At(kLockOffset);
    if (::LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &at) != 0) {
        return {};
    }
    const DWORD error = ::GetLastError();
    return ErrnoError(error == ERROR_LOCK_VIOLATION ? EWOULDBLOCK : win32::ErrnoOfSystem(error),
                      ErrorCode::Busy);
}

Result<> WriteAll(int fd, std::span<const std::byte> bytes)
{
    return WriteAll(bytes, [fd](const std::byte* data, std::size_t size) -> std::int64_t {
        return ::_write(fd, data, Piece(size));
    });
}

Result<> WriteAt(int fd, std::span<const std::byte> bytes, std::uint64_t offset)
{
    const HANDLE file = HandleOf(fd);
    return WriteAll(
        bytes,
        [file, at = bytes.data(), offset](const std::byte* data, std::size_t size) -> std::int64_t {
            OVERLAPPED where = At(offset + static_cast<std::uint64_t>(data - at));
            DWORD written = 0;
            if (::WriteFile(file, data, Piece(size), &written, &where) == 0) {
                errno = win32::ErrnoOfSystem(::GetLastError());
                return -1;
            }
            return written;
        });
}

Result<> Truncate(int fd, std::uint64_t size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    return Done(::SetFileInformationByHandle(HandleOf(fd), FileEndOfFileInfo, &end, sizeof end) !=
                    0,
                ErrorCode::WriteFailed);
}

Result<> SeekTo(int fd, std::uint64_t offset)
{
    if (::_lseeki64(fd, static_cast<__int64>(offset), SEEK_SET) < 0) {
        return ErrnoError(errno, ErrorCode::WriteFailed);
    }
    return {};
}

Result<> SyncData(int fd)
{
    if (::FlushFileBuffers(HandleOf(fd)) != 0) {
        return {};
    }
    // As on Linux, only the disk's own failure counts.
    const DWORD error = ::GetLastError();
    if (win32::ErrnoOfSystem(error) != EIO) {
        return {};
    }
    return ErrorOfSystem(error, ErrorCode::WriteFailed);
}

Result<> SyncDescriptor(int fd)
{
    return Done(::FlushFileBuffers(HandleOf(fd)) != 0, ErrorCode::WriteFailed);
}

Result<FileFacts> InspectDescriptor(int fd)
{
    const HANDLE file = HandleOf(fd);
    if (file == INVALID_HANDLE_VALUE) {
        return ErrnoError(EBADF, ErrorCode::ReadFailed);
    }
    return FactsOf(file);
}

} // namespace corvane::platform
