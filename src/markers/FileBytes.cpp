#include "markers/FileBytes.h"

#include "system/Files.h"

#include <algorithm>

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

} // namespace corvane::markers
