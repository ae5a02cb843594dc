#include "system/FolderHandle.h"

#include <algorithm>
#include <cerrno>

namespace corvane::platform {

namespace {

constexpr int kAsideNames = 100; // "name.in-the-way", "-2" ... "-100": far more than ever needed

} // namespace

Result<int> FolderHandle::CreateReplacing(std::string_view name, std::string* movedAsideAs) const
{
    // A few rounds: each clears the name once, and another program may fill it again between.
    for (int round = 0; round < 3; ++round) {
        Result<int> created = CreateNew(name);
        if (created || created.code() != ErrorCode::AlreadyExists) {
            return created;
        }
        const Result<FileFacts> facts = Inspect(name);
        if (!facts) {
            continue; // gone meanwhile: try again
        }
        if (facts.value().kind == FileFacts::Kind::Regular) {
            // Removing a name never touches what a link swapped in meanwhile points to.
            (void)Remove(name);
            continue;
        }
        for (int n = 1; n <= kAsideNames; ++n) {
            std::string aside = std::string(name) + ".in-the-way";
            if (n > 1) {
                aside += "-" + std::to_string(n);
            }
            const Result<> moved = RenameNoReplace(name, aside);
            if (moved) {
                if (movedAsideAs != nullptr) {
                    *movedAsideAs = aside;
                }
                break;
            }
            if (moved.code() != ErrorCode::AlreadyExists) {
                return moved.error();
            }
        }
    }
    return ErrnoError(EEXIST, ErrorCode::WriteFailed);
}

std::pair<std::string, std::string> SplitFolderAndName(const std::string& path)
{
    const auto separator = std::find_if(path.rbegin(), path.rend(), IsPathSeparator);
    const auto at = static_cast<std::size_t>(path.rend() - separator);
    return {path.substr(0, at), path.substr(at)};
}

} // namespace corvane::platform
