#include "settings/StorageFolderCheck.h"

#include "settings/SettingsRecord.h"
#include "system/Files.h"
#include "system/Text.h"

#include <vector>

namespace corvane::settings {
namespace {

using platform::ErrorCode;
using platform::MakeError;

constexpr std::size_t kMostUnits = SettingsRecord::kStorageFolderUnits - 1;

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Makes `folder` and the levels above it that are missing, from the top down.
platform::Result<> MakeLevels(const std::string& folder)
{
    std::vector<std::string> missing;
    std::string level = folder;
    while (!level.empty() && platform::IsPathSeparator(level.back()) && level.size() > 1) {
        level.pop_back();
    }
    for (int depth = 0; depth < 512 && !level.empty(); ++depth) {
        if (platform::IsFolder(level)) {
            break;
        }
        if (platform::PathExists(level)) {
            return MakeError(ErrorCode::NotRegularFile,
                             "The storage folder cannot be made: " + Quoted(level) +
                                 " is a file, not a folder. Choose another folder, or move that "
                                 "file away.");
        }
        missing.push_back(level);
        std::size_t end = level.size();
        while (end > 0 && !platform::IsPathSeparator(level[end - 1])) {
            --end;
        }
        while (end > 1 && platform::IsPathSeparator(level[end - 1])) {
            --end; // "a//b": the separators go together
        }
        if (end == 0) {
            break; // the top of a path relative to the current folder
        }
        level.resize(end);
        if (level.back() == ':') {
            break; // a Windows drive
        }
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (const platform::Result<> made = platform::CreateFolder(*it);
            !made && !platform::IsFolder(*it)) {
            return MakeError(made.code(), "The storage folder " + Quoted(folder) +
                                              " cannot be made: " + Quoted(*it) + ": " +
                                              made.message() +
                                              ". Choose a folder that you may write to.");
        }
    }
    return {};
}

// Whether a new file can be made in the folder: one is made and removed again.
platform::Result<> CheckWritable(const std::string& folder)
{
    const std::string prefix = folder.empty() || platform::IsPathSeparator(folder.back())
                                   ? folder
                                   : folder + platform::PathSeparator();
    const std::string probe = prefix + ".corvane-write-check";
    platform::Result<platform::FileStream> stream = platform::OpenFile(probe, "wb");
    if (!stream) {
        return MakeError(stream.code(), "The storage folder " + Quoted(folder) +
                                            " cannot be written to: " + stream.message() +
                                            ". Choose a folder that you may write to.");
    }
    (void)platform::CloseStream(std::move(stream.value()));
    (void)platform::RemoveFile(probe);
    return {};
}

bool StartsWithHome(std::u16string_view folder)
{
    return folder == u"~" || (folder.size() > 1 && folder[0] == u'~' && folder[1] < 0x80 &&
                              platform::IsPathSeparator(static_cast<char>(folder[1])));
}

} // namespace

platform::Result<std::u16string> PrepareStorageFolder(std::u16string_view typed,
                                                      const std::string& home)
{
    std::u16string folder(typed);
    if (StartsWithHome(folder)) {
        if (home.empty()) {
            return MakeError(ErrorCode::NotFound, "The storage folder cannot start with \"~\" "
                                                  "here: the home folder is not known. Type the "
                                                  "folder's whole path.");
        }
        folder = platform::Utf8ToUtf16(home) + folder.substr(1);
    }
    if (folder.size() > kMostUnits) {
        return MakeError(ErrorCode::Unsupported,
                         "The storage folder is " + std::to_string(folder.size()) +
                             " characters long, and the settings hold at most " +
                             std::to_string(kMostUnits) + ". Choose a folder with a shorter path.");
    }
    if (folder.empty()) {
        return folder;
    }
    const std::string path = platform::Utf16ToUtf8(folder);
    if (platform::Result<> made = MakeLevels(path); !made) {
        return made.error();
    }
    if (platform::Result<> writable = CheckWritable(path); !writable) {
        return writable.error();
    }
    return folder;
}

std::u16string FolderToBrowseFrom(std::u16string_view typed, const std::string& home)
{
    if (typed.empty()) {
        return {};
    }
    std::string folder = platform::Utf16ToUtf8(typed);
    if (StartsWithHome(typed) && !home.empty()) {
        folder = home + folder.substr(1);
    }
    for (int depth = 0; depth < 512 && !folder.empty(); ++depth) {
        if (platform::IsFolder(folder)) {
            // "a/b/" as "a/b"; "/" and "C:\" stay whole.
            while (folder.size() > 1 && platform::IsPathSeparator(folder.back()) &&
                   !platform::IsPathSeparator(folder[folder.size() - 2]) &&
                   folder[folder.size() - 2] != ':') {
                folder.pop_back();
            }
            return platform::Utf8ToUtf16(folder);
        }
        std::size_t end = folder.size();
        while (end > 0 && platform::IsPathSeparator(folder[end - 1])) {
            --end; // "a/b/": b is the last level
        }
        while (end > 0 && !platform::IsPathSeparator(folder[end - 1])) {
            --end;
        }
        folder.resize(end);
    }
    return platform::Utf8ToUtf16(home);
}

} // namespace corvane::settings
