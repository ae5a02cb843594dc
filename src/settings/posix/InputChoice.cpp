#include "settings/InputChoice.h"

#include "system/FileReplace.h"
#include "system/Files.h"
#include "system/UserFolders.h"
#include "system/posix/PrivateFiles.h"

#include <algorithm>
#include <array>
#include <vector>

namespace corvane::settings {
namespace {

constexpr char kHeader[] = "# Corvane: the sound input to record from";
constexpr char kSourceKey[] = "source=";
constexpr char kDescriptionKey[] = "description=";
// Far above any real name and description; a larger file is not ours.
constexpr std::size_t kMaxFileBytes = 8192;

bool IsText(const std::string& value)
{
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto unit = static_cast<unsigned char>(c);
        return unit < 0x20 || unit == 0x7F;
    });
}

// A value on one line: line breaks and other controls become blanks.
std::string OneLine(std::string value)
{
    std::replace_if(
        value.begin(), value.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
    return value;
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

std::string DefaultInputChoicePath()
{
    return platform::ConfigFolder() + "/corvane/input";
}

InputChoice LoadInputChoice(const std::string& path)
{
    std::string contents;
    if (!ReadSmallFile(path, contents)) {
        return {};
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
    if (lines.empty() || lines[0] != kHeader) {
        return {};
    }
    InputChoice choice;
    bool haveSource = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!IsText(line)) {
            return {};
        }
        if (line.starts_with(kSourceKey)) {
            choice.name = line.substr(sizeof kSourceKey - 1);
            haveSource = true;
        } else if (line.starts_with(kDescriptionKey)) {
            choice.description = line.substr(sizeof kDescriptionKey - 1);
        }
    }
    if (!haveSource || choice.name.empty()) {
        return {};
    }
    return choice;
}

platform::Result<> SaveInputChoice(const std::string& path, const InputChoice& choice)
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
    const std::string text = std::string(kHeader) + "\n" + kSourceKey + OneLine(choice.name) +
                             "\n" + kDescriptionKey + OneLine(choice.description) + "\n";
    return platform::ReplaceFile(
        path, std::span(reinterpret_cast<const std::byte*>(text.data()), text.size()));
}

} // namespace corvane::settings
