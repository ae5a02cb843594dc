#include "settings/posix/PreferenceFile.h"

#include "system/FileReplace.h"
#include "system/Files.h"
#include "system/posix/PrivateFiles.h"

#include <algorithm>
#include <array>
#include <span>

namespace corvane::settings {
namespace {

// Far above any real preference file; a larger file is not ours.
constexpr std::size_t kMaxFileBytes = 8192;

bool IsControl(char c)
{
    const auto unit = static_cast<unsigned char>(c);
    return unit < 0x20 || unit == 0x7F;
}

bool IsText(const std::string& value)
{
    return std::none_of(value.begin(), value.end(), IsControl);
}

bool ReadSmallFile(const std::string& path, std::string& contents)
{
    // One byte more than ours may hold tells a larger file; a FIFO or folder of that name is
    // refused without waiting.
    std::array<std::byte, kMaxFileBytes + 1> buffer;
    const platform::Result<std::size_t> filled = platform::ReadFileStart(path, buffer);
    if (!filled || filled.value() > kMaxFileBytes) {
        return false;
    }
    contents.assign(reinterpret_cast<const char*>(buffer.data()), filled.value());
    return true;
}

} // namespace

std::optional<std::vector<std::string>> ReadPreferenceLines(const std::string& path,
                                                            const std::string& header)
{
    std::string contents;
    if (!ReadSmallFile(path, contents)) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < contents.size();) {
        std::size_t end = contents.find('\n', start);
        if (end == std::string::npos) {
            end = contents.size();
        }
        lines.push_back(contents.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty() || lines[0] != header ||
        !std::all_of(lines.begin() + 1, lines.end(), IsText)) {
        return std::nullopt;
    }
    lines.erase(lines.begin());
    return lines;
}

platform::Result<> WritePreferenceFile(const std::string& path, const std::string& text)
{
    // The folder "corvane" and the configuration folder above it; nothing higher is made.
    const std::string::size_type slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = path.substr(0, slash);
        const std::string::size_type parentSlash = folder.rfind('/');
        if (parentSlash != std::string::npos && parentSlash > 0) {
            (void)platform::CreatePrivateFolder(folder.substr(0, parentSlash));
        }
        // A folder that exists already is fine.
        if (const platform::Result<bool> made = platform::CreatePrivateFolder(folder); !made) {
            return made.error();
        }
    }
    return platform::ReplaceFile(
        path, std::span(reinterpret_cast<const std::byte*>(text.data()), text.size()));
}

std::string OneLine(std::string value)
{
    std::replace_if(value.begin(), value.end(), IsControl, ' ');
    return value;
}

} // namespace corvane::settings
