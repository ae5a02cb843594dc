#include "system/FileReplace.h"

#include "system/win32/Handle.h"
#include "system/win32/WideText.h"

#include <algorithm>
#include <atomic>
#include <windows.h>
// windows.h names ReplaceFileW "ReplaceFile"; the program's own is meant here.
#undef ReplaceFile

namespace corvane::platform {

namespace {

using win32::ErrorOfSystem;
using win32::Handle;
using win32::Wide;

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
    DWORD error = 0;
    if (!WriteAll(file.get(), contents.data(), contents.size()) ||
        ::FlushFileBuffers(file.get()) == 0) {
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
