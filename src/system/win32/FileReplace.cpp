#include "system/FileReplace.h"

#include "system/Files.h"
#include "system/win32/Handle.h"
#include "system/win32/WideText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <windows.h>
// windows.h names ReplaceFileW "ReplaceFile"; the program's own is meant here.
#undef ReplaceFile

namespace corvane::platform {

namespace {

using win32::ErrorOfSystem;
using win32::Handle;
using win32::Wide;

// A name beside `path` that no other writer uses, of the form of IsReplacementName: the process
// id and a counter.
std::wstring TemporaryBeside(const std::wstring& path)
{
    static std::atomic<unsigned> counter{0};
    return path + L".corvane-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++) + L".tmp";
}

} // namespace

Result<> ReplaceFile(const std::string& path, std::span<const std::byte> contents,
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
    Result<> written =
        WriteAll(contents, [&file](const std::byte* data, std::size_t size) -> std::int64_t {
            const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 20));
            DWORD done = 0;
            if (::WriteFile(file.get(), data, piece, &done, nullptr) == 0) {
                errno = win32::ErrnoOfSystem(::GetLastError());
                return -1;
            }
            return done;
        });
    if (written && ::FlushFileBuffers(file.get()) == 0) {
        written = ErrorOfSystem(::GetLastError(), ErrorCode::WriteFailed);
    }
    if (!file.close() && written) {
        written = ErrorOfSystem(::GetLastError(), ErrorCode::WriteFailed);
    }
    if (written && beforeReplace) {
        beforeReplace();
    }
    if (written && ::MoveFileExW(temporary.c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        written = ErrorOfSystem(::GetLastError(), ErrorCode::WriteFailed);
    }
    if (!written) {
        ::DeleteFileW(temporary.c_str());
        return written.error();
    }
    return {};
}

} // namespace corvane::platform
