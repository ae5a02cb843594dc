#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

// One private folder per fuzz process, made at first use; it ends with "/".
inline const std::string& FuzzFolder()
{
    static const std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return pattern + "/";
    }();
    return folder;
}
