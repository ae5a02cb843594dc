#include "system/FileReplace.h"

#include "system/DirectorySearch.h"
#include "system/Files.h"

#include <algorithm>
#include <ctime>

namespace corvane::platform {

namespace {

constexpr std::string_view kMark = ".corvane-";
constexpr std::string_view kEnd = ".tmp";

// Taken while the program's files are loaded, before main runs.
const std::int64_t kProcessStart = static_cast<std::int64_t>(std::time(nullptr)) - 2;

bool UniquePart(std::string_view part)
{
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-';
    });
}

bool EndsWithFolded(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() &&
           MatchesNamePattern(text.substr(text.size() - end.size()), end);
}

} // namespace

bool IsReplacementName(std::string_view name, std::string_view target)
{
    if (!name.starts_with(target)) {
        return false;
    }
    name.remove_prefix(target.size());
    if (!name.starts_with(kMark) || !name.ends_with(kEnd)) {
        return false;
    }
    return name.size() > kMark.size() + kEnd.size() &&
           UniquePart(name.substr(kMark.size(), name.size() - kMark.size() - kEnd.size()));
}

std::size_t RemoveLeftoverReplacements(const std::string& folder, std::string_view targetSuffix,
                                       std::int64_t before)
{
    const Result<DirectoryListing> found = SearchDirectory(
        folder + "*" + std::string(targetSuffix) + std::string(kMark) + "*" + std::string(kEnd));
    if (!found) {
        return 0;
    }
    std::size_t removed = 0;
    for (const DirectoryEntry& entry : found.value().entries) {
        const std::size_t mark = entry.name.rfind(kMark);
        if (entry.isFolder || mark == std::string::npos) {
            continue;
        }
        const std::string_view target = std::string_view(entry.name).substr(0, mark);
        if (!EndsWithFolded(target, targetSuffix) || !IsReplacementName(entry.name, target)) {
            continue;
        }
        // Judged by the entry itself: a link or a folder of that name is not ours.
        const std::string path = found.value().folder + entry.name;
        const Result<FileFacts> facts = InspectPath(path);
        if (facts && facts.value().kind == FileFacts::Kind::Regular &&
            facts.value().modifiedSeconds < before && RemoveFile(path)) {
            ++removed;
        }
    }
    return removed;
}

std::int64_t ProcessStartSeconds()
{
    return kProcessStart;
}

} // namespace corvane::platform
