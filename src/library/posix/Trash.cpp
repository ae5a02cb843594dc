#include "library/Trash.h"

#include "system/Files.h"
#include "system/posix/PrivateFiles.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace corvane::library {
namespace {

using platform::ErrorCode;
using platform::MakeError;

constexpr std::string_view kInfoSuffix = ".trashinfo";

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file system a folder is on, or would be on once made: that of its nearest existing
// ancestor.
std::optional<std::uint64_t> VolumeOf(std::string folder)
{
    for (int depth = 0; depth < 256 && !folder.empty(); ++depth) {
        if (const platform::Result<platform::FileFacts> info = platform::InspectTarget(folder)) {
            return info.value().volume;
        }
        if (folder == "/") {
            break;
        }
        folder = FolderOf(folder);
    }
    return std::nullopt;
}

// The top folder of the file system that holds `folder` (an absolute, resolved path).
std::string MountTop(std::string folder, std::uint64_t volume)
{
    while (folder != "/") {
        const std::string parent = FolderOf(folder);
        const platform::Result<platform::FileFacts> info = platform::InspectTarget(parent);
        if (!info || info.value().volume != volume) {
            break;
        }
        folder = parent;
    }
    return folder;
}

// A folder of the trash that is ours to write in: made (for the user alone) when missing, never a
// symbolic link. The error says why not; NotFound when a folder above it is missing.
platform::Result<> EnsureFolder(const std::string& folder)
{
    if (const platform::Result<bool> made = platform::CreatePrivateFolder(folder); !made) {
        return made.error();
    }
    const platform::Result<platform::FileFacts> info = platform::InspectPath(folder);
    if (!info) {
        return info.error();
    }
    if (info.value().kind != platform::FileFacts::Kind::Folder) {
        return MakeError(ErrorCode::NotRegularFile, "not a folder");
    }
    return {};
}

// The home trash with any missing folders above it ($XDG_DATA_HOME itself may not exist yet).
bool EnsureFolders(const std::string& folder)
{
    if (folder.empty() || folder == "/") {
        return true;
    }
    const platform::Result<> ensured = EnsureFolder(folder);
    if (ensured) {
        return true;
    }
    return ensured.code() == ErrorCode::NotFound && EnsureFolders(FolderOf(folder)) &&
           EnsureFolder(folder);
}

std::string DeletionDate(const platform::SystemTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", unsigned{t.wYear},
                  unsigned{t.wMonth}, unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute},
                  unsigned{t.wSecond});
    return text;
}

// The n-th name tried in the trash for `name`: the name itself, then "stem.2.ext" and on, cut so
// that the description's name stays within the longest name a folder takes.
std::string TrashName(const std::string& name, int n)
{
    std::string candidate = name;
    if (n > 1) {
        const std::size_t dot = name.rfind('.');
        const bool hasExtension = dot != std::string::npos && dot > 0;
        const std::string stem = hasExtension ? name.substr(0, dot) : name;
        const std::string extension = hasExtension ? name.substr(dot) : std::string();
        candidate = stem + "." + std::to_string(n) + extension;
    }
    const std::size_t room = NAME_MAX - kInfoSuffix.size();
    if (candidate.size() > room) {
        candidate.erase(0, candidate.size() - room); // the end keeps the number and extension
    }
    return candidate;
}

// Moves the file into trash folder `trash`, its description naming `originalPath`. The
// description is made first, exclusively, so that no other program takes the same name.
bool MoveInto(const std::string& trash, const std::string& path, const std::string& originalPath,
              const platform::SystemTime& deletionTime, TrashedFile* where)
{
    const std::string files = trash + "/files";
    const std::string infos = trash + "/info";
    if (!EnsureFolder(trash) || !EnsureFolder(files) || !EnsureFolder(infos)) {
        return false;
    }
    const std::string description = "[Trash Info]\nPath=" + UrlEncodePath(originalPath) +
                                    "\nDeletionDate=" + DeletionDate(deletionTime) + "\n";
    const std::string name = NameOf(path);
    for (int n = 1; n <= 1000; ++n) {
        const std::string candidate = TrashName(name, n);
        const std::string info = infos + "/" + candidate + std::string(kInfoSuffix);
        const platform::Result<bool> described = platform::CreatePrivateFile(
            info, std::as_bytes(std::span(description.data(), description.size())));
        if (!described) {
            return false;
        }
        if (!described.value()) {
            continue;
        }
        const std::string target = files + "/" + candidate;
        const platform::Result<platform::FileFacts> existing = platform::InspectPath(target);
        if (!existing && existing.code() == ErrorCode::NotFound) {
            if (platform::RenameFile(path, target)) {
                if (where != nullptr) {
                    *where = TrashedFile{path, target, info};
                }
                return true;
            }
            (void)platform::RemoveFile(info);
            return false;
        }
        (void)platform::RemoveFile(info);
    }
    return false;
}

// The trash of another file system: "$topdir/.Trash/$uid" when "$topdir/.Trash" is a real folder
// with the sticky bit, else "$topdir/.Trash-$uid". The original path is kept relative to $topdir.
bool MoveIntoVolumeTrash(const std::string& top, const std::string& path,
                         const std::string& absolutePath, const platform::SystemTime& deletionTime,
                         TrashedFile* where)
{
    const std::string prefix = top == "/" ? top : top + "/";
    const std::string relative = absolutePath.substr(prefix.size());
    const std::string uid = std::to_string(platform::CurrentUserId());
    const std::string shared = prefix + ".Trash";
    const platform::Result<platform::FileFacts> sharedFacts = platform::InspectPath(shared);
    const platform::Result<platform::Ownership> sharedOwnership =
        platform::InspectOwnership(shared);
    if (sharedFacts && sharedFacts.value().kind == platform::FileFacts::Kind::Folder &&
        sharedOwnership && sharedOwnership.value().sticky &&
        MoveInto(shared + "/" + uid, path, relative, deletionTime, where)) {
        return true;
    }
    const std::string own = prefix + ".Trash-" + uid;
    if (!EnsureFolder(own)) {
        return false;
    }
    const platform::Result<platform::Ownership> ownOwnership = platform::InspectOwnership(own);
    if (!ownOwnership || ownOwnership.value().owner != platform::CurrentUserId()) {
        return false;
    }
    return MoveInto(own, path, relative, deletionTime, where);
}

} // namespace

platform::Result<Removal> Discard(const std::string& path, const platform::Clock& clock,
                                  TrashedFile* where)
{
    return MoveToTrash(path, HomeTrashFolder(), clock.LocalTime(), where);
}

platform::Result<bool> Restore(const TrashedFile& file)
{
    if (!file.CanRestore()) {
        return MakeError(ErrorCode::NotFound, "not in the trash");
    }
    const platform::Result<bool> renamed =
        platform::RenameNoReplace(file.trashedPath, file.originalPath);
    if (!renamed || !renamed.value()) {
        return renamed;
    }
    // Back in place; a description left behind would only make a file manager list a ghost.
    (void)platform::RemoveFile(file.infoPath);
    (void)platform::SyncFolder(FolderOf(file.originalPath));
    return true;
}

std::string HomeTrashFolder()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return std::string(dataHome) + "/Trash";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/share/Trash";
    }
    return {};
}

platform::Result<Removal> MoveToTrash(const std::string& path, const std::string& homeTrash,
                                      const platform::SystemTime& deletionTime, TrashedFile* where)
{
    const platform::Result<platform::FileFacts> file = platform::InspectPath(path);
    if (!file) {
        return MakeError(file.code() == ErrorCode::NotFound ? ErrorCode::NotFound
                                                            : ErrorCode::AccessDenied,
                         file.message());
    }
    if (file.value().kind == platform::FileFacts::Kind::Folder) {
        return platform::ErrnoError(EISDIR, ErrorCode::NotRegularFile);
    }
    // The file's own name stays as it is (a link is trashed, not what it points to); its folder
    // is resolved, so the description holds the path a file manager restores it to.
    const platform::Result<std::string> folder = platform::ResolvedPath(FolderOf(path));
    const std::optional<std::uint64_t> trashVolume =
        homeTrash.empty() ? std::nullopt : VolumeOf(homeTrash);
    // Without a home there is no telling which file system is the home's: no trash then.
    if (folder && trashVolume) {
        const std::string& resolved = folder.value();
        const std::string absolutePath = (resolved == "/" ? "" : resolved) + "/" + NameOf(path);
        if (*trashVolume == file.value().volume) {
            if (EnsureFolders(homeTrash) &&
                MoveInto(homeTrash, path, absolutePath, deletionTime, where)) {
                return Removal::Trashed;
            }
        } else if (MoveIntoVolumeTrash(MountTop(resolved, file.value().volume), path, absolutePath,
                                       deletionTime, where)) {
            return Removal::Trashed;
        }
    }
    if (const platform::Result<> removed = platform::RemoveFile(path); !removed) {
        return MakeError(removed.code() == ErrorCode::NotFound ? ErrorCode::NotFound
                                                               : ErrorCode::AccessDenied,
                         removed.message());
    }
    return Removal::Deleted;
}

std::string UrlEncodePath(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                           byte == '_' || byte == '~' || byte == '/';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace corvane::library
