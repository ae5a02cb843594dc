#include "settings/Preferences.h"

#include "system/FileReplace.h"
#include "system/Files.h"
#include "system/UserFolders.h"

#include <algorithm>
#include <array>

namespace corvane::settings {
namespace {

constexpr std::string_view kHeader = "# Corvane: preferences";
// Far above what the program writes; a larger file is not ours.
constexpr std::size_t kMaxFileBytes = 16384;

bool IsControl(char c)
{
    const auto unit = static_cast<unsigned char>(c);
    return unit < 0x20 || unit == 0x7F;
}

bool IsKey(std::string_view key)
{
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-';
    });
}

// The lines of a file of ours: the header first, then "key=value" lines, each value text.
bool ParseLines(std::string_view contents, std::vector<std::pair<std::string, std::string>>& values)
{
    std::vector<std::string_view> lines;
    while (!contents.empty()) {
        const std::size_t end = std::min(contents.find('\n'), contents.size());
        lines.push_back(contents.substr(0, end));
        contents.remove_prefix(std::min(end + 1, contents.size()));
    }
    if (lines.empty() || lines[0] != kHeader) {
        return false;
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || !IsKey(line.substr(0, equals)) ||
            std::any_of(line.begin(), line.end(), IsControl)) {
            return false;
        }
        values.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return true;
}

// The folder "corvane" and the configuration folder above it; nothing higher is made.
platform::Result<> MakeFolders(const std::string& path)
{
    std::size_t slash = path.size();
    while (slash > 0 && !platform::IsPathSeparator(path[slash - 1])) {
        --slash;
    }
    if (slash <= 1) {
        return {};
    }
    const std::string folder = path.substr(0, slash - 1);
    if (platform::IsFolder(folder)) {
        return {};
    }
    std::size_t parent = folder.size();
    while (parent > 0 && !platform::IsPathSeparator(folder[parent - 1])) {
        --parent;
    }
    if (parent > 1) {
        (void)platform::CreateFolder(folder.substr(0, parent - 1));
    }
    return platform::CreateFolder(folder);
}

} // namespace

std::string DefaultPreferencesPath()
{
    return platform::ConfigFolder() + platform::PathSeparator() + "corvane" +
           platform::PathSeparator() + "preferences";
}

Preferences::Preferences(std::string path) : path_(std::move(path)) {}

void Preferences::Load()
{
    values_.clear();
    // One byte more than ours may hold tells a larger file; a FIFO or folder of that name is
    // refused without waiting.
    std::array<std::byte, kMaxFileBytes + 1> buffer;
    const platform::Result<std::size_t> filled = platform::ReadFileStart(path_, buffer);
    if (!filled || filled.value() > kMaxFileBytes) {
        return;
    }
    const std::string_view contents(reinterpret_cast<const char*>(buffer.data()), filled.value());
    if (!ParseLines(contents, values_)) {
        values_.clear();
    }
}

std::optional<std::string> Preferences::Value(std::string_view key) const
{
    // The last line of a key counts, as a person editing the file would expect.
    for (auto it = values_.rbegin(); it != values_.rend(); ++it) {
        if (it->first == key) {
            return it->second;
        }
    }
    return std::nullopt;
}

platform::Result<> Preferences::Save(std::string_view key, std::string_view value)
{
    if (!IsKey(key)) {
        return platform::MakeError(platform::ErrorCode::Unsupported, "not a preference's name");
    }
    std::string line(value);
    std::replace_if(line.begin(), line.end(), IsControl, ' ');
    std::erase_if(values_, [key](const auto& entry) { return entry.first == key; });
    values_.emplace_back(key, std::move(line));

    if (const platform::Result<> made = MakeFolders(path_); !made) {
        return made.error();
    }
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [name, stored] : values_) {
        text += name + "=" + stored + "\n";
    }
    return platform::ReplaceFile(
        path_, std::span(reinterpret_cast<const std::byte*>(text.data()), text.size()));
}

} // namespace corvane::settings
