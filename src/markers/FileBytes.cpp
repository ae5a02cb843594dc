#include "markers/FileBytes.h"

#include "system/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace corvane::markers {

namespace {

// Read at first when the size cannot be known beforehand (a name that is a link).
constexpr std::uint64_t kFirstGuess = std::uint64_t{16} << 20;

} // namespace

platform::Result<std::vector<std::byte>> ReadWholeFile(const std::string& path,
                                                       std::uint64_t maxBytes)
{
    const platform::Result<platform::FileFacts> facts = platform::InspectPath(path);
    if (!facts) {
        return facts.error();
    }
    if (facts.value().kind == platform::FileFacts::Kind::Folder) {
        return platform::MakeError(platform::ErrorCode::NotRegularFile, "it is a folder");
    }
    // One byte more than expected tells a file that grew meanwhile from one read whole.
    std::uint64_t room =
        facts.value().kind == platform::FileFacts::Kind::Regular ? facts.value().size : kFirstGuess;
    for (;;) {
        room = std::min(room, maxBytes) + 1;
        std::vector<std::byte> bytes(static_cast<std::size_t>(room));
        const platform::Result<std::size_t> read = platform::ReadFileStart(path, bytes);
        if (!read) {
            return read.error();
        }
        if (read.value() < bytes.size()) {
            bytes.resize(read.value());
            return bytes;
        }
        if (room > maxBytes) {
            return platform::MakeError(platform::ErrorCode::InvalidData, "it is too large");
        }
        room *= 2;
    }
}

platform::Result<> WriteWholeFile(const std::string& path,
                                  std::initializer_list<std::span<const std::byte>> parts)
{
    platform::Result<platform::FileStream> opened = platform::OpenFile(path, "wb");
    if (!opened) {
        return opened.error();
    }
    platform::FileStream file = std::move(opened.value());
    platform::Result<> written;
    for (const std::span<const std::byte> part : parts) {
        if (std::fwrite(part.data(), 1, part.size(), file.get()) != part.size()) {
            written =
                platform::ErrnoError(errno == 0 ? ENOSPC : errno, platform::ErrorCode::WriteFailed);
            break;
        }
    }
    if (written) {
        written = platform::SyncFile(file.get());
    }
    const platform::Result<> closed = platform::CloseStream(std::move(file));
    if (written && !closed) {
        written = closed;
    }
    if (!written) {
        (void)platform::RemoveFile(path);
    }
    return written;
}

} // namespace corvane::markers
