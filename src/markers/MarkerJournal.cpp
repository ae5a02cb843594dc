#include "markers/MarkerJournal.h"

#include "system/Files.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <vector>

namespace corvane::markers {

namespace {

// Longer than any journal of a 300-second recording; a foreign file is not read without end.
constexpr std::size_t kMaxJournalBytes = 1 << 20;

platform::Result<> Write(const std::string& path, const char* mode, const std::string& text)
{
    platform::Result<platform::FileStream> opened = platform::OpenFile(path, mode);
    if (!opened) {
        return opened.error();
    }
    platform::FileStream file = std::move(opened.value());
    platform::Result<> written;
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) {
        written = platform::ErrnoError(errno, platform::ErrorCode::WriteFailed);
    } else {
        written = platform::SyncFile(file.get());
    }
    const platform::Result<> closed = platform::CloseStream(std::move(file));
    return written ? closed : written;
}

} // namespace

platform::Result<> MarkerJournal::Begin()
{
    platform::Result<> removed = platform::RemoveFile(path_);
    if (!removed && removed.code() == platform::ErrorCode::NotFound) {
        return {};
    }
    return removed;
}

platform::Result<> MarkerJournal::Append(std::uint32_t ms)
{
    return Write(path_, "ab", std::to_string(ms) + '\n');
}

MarkerList MarkerJournal::Read(const std::string& path)
{
    std::vector<std::byte> bytes(kMaxJournalBytes);
    const platform::Result<std::size_t> read = platform::ReadFileStart(path, bytes);
    if (!read) {
        return {};
    }
    const char* const begin = reinterpret_cast<const char*>(bytes.data());
    const char* const end = begin + read.value();
    std::vector<std::uint32_t> times;
    const char* line = begin;
    for (const char* p = begin; p != end; ++p) {
        if (*p != '\n') {
            continue;
        }
        std::uint32_t ms = 0;
        const auto [stop, error] = std::from_chars(line, p, ms);
        if (error == std::errc() && stop == p && p != line) {
            times.push_back(ms);
        }
        line = p + 1;
    }
    return MarkerList(std::move(times));
}

} // namespace corvane::markers
