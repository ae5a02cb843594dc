/*
 * Swaps XDG_DATA_HOME on construction, swaps it back on destruction, and lists what has landed in
 * the Trash folder below it.
 */
#include "OwnTrash.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace corvane::test {

namespace fs = std::filesystem;

OwnTrash::OwnTrash(const std::string& dataHome) : folder_(dataHome + "/Trash")
{
    // An unset variable leaves `saved_` empty, which the destructor tells apart from one set to an
    // empty string.
    if (const char* previous = std::getenv("XDG_DATA_HOME")) {
        saved_ = previous;
    }
    std::error_code error; // a file in the way stays: then there is no Trash
    fs::create_directories(dataHome, error);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
}

OwnTrash::~OwnTrash()
{
    if (saved_) {
        ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

std::vector<std::string> OwnTrash::Names(const std::string& part) const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_ + "/" + part, error)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace corvane::test
