#include "markers/FileBytes.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstdio>

namespace corvane::markers {

platform::Result<std::vector<std::byte>> ReadWholeFile(const std::string& path,
                                                       std::uint64_t maxBytes)
{
    const std::optional<platform::FileFacts> facts = platform::InspectPath(path);
    if (!facts) {
        return platform::ErrnoError(errno, platform::ErrorCode::ReadFailed);
    }
    if (facts->kind == platform::FileFacts::Kind::Folder) {
        return platform::MakeError(platform::ErrorCode::NotRegularFile, "it is a folder");
    }
    const int fd = platform::OpenReadDescriptor(path);
    if (fd < 0) {
        return platform::ErrnoError(errno, platform::ErrorCode::ReadFailed);
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        const int error = errno;
        platform::CloseDescriptor(fd);
        return platform::ErrnoError(error, platform::ErrorCode::ReadFailed);
    }
    const std::optional<std::uint64_t> size = platform::RegularFileSize(file);
    if (!size) {
        std::fclose(file);
        return platform::MakeError(platform::ErrorCode::NotRegularFile, "it is not a regular file");
    }
    if (*size > maxBytes) {
        std::fclose(file);
        return platform::MakeError(platform::ErrorCode::InvalidData, "it is too large");
    }
    std::vector<std::byte> bytes(static_cast<std::size_t>(*size));
    const bool ok = platform::ReadAt(file, bytes, 0);
    const int error = errno;
    std::fclose(file);
    if (!ok) {
        return platform::ErrnoError(error, platform::ErrorCode::ReadFailed);
    }
    return bytes;
}

platform::Result<> WriteWholeFile(const std::string& path,
                                  std::initializer_list<std::span<const std::byte>> parts)
{
    std::FILE* file = platform::OpenFile(path, "wb");
    if (file == nullptr) {
        return platform::ErrnoError(errno, platform::ErrorCode::WriteFailed);
    }
    bool ok = true;
    for (const std::span<const std::byte> part : parts) {
        ok = ok && std::fwrite(part.data(), 1, part.size(), file) == part.size();
    }
    ok = ok && platform::SyncFile(file);
    int error = errno;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        platform::RemoveFile(path);
        return platform::ErrnoError(error == 0 ? ENOSPC : error, platform::ErrorCode::WriteFailed);
    }
    return {};
}

} // namespace corvane::markers
