#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// The desktop Trash of one test, where Wine keeps its Recycle Bin: while the object lives,
// XDG_DATA_HOME names `dataHome` (made when missing; a file there leaves no room for a Trash) in
// the test's environment, which the Windows
// programs started meanwhile take, so that their Trash is `dataHome`/Trash; the destructor puts
// the variable back as it was. Make it on the test's main thread, before the programs start.
class OwnTrash {
public:
    explicit OwnTrash(const std::string& dataHome);
    ~OwnTrash();
    OwnTrash(const OwnTrash&) = delete;
    OwnTrash& operator=(const OwnTrash&) = delete;

    const std::string& Folder() const { return folder_; }
    // The names in its files/ or info/ folder, sorted (none when the folder is missing).
    std::vector<std::string> Names(const std::string& part) const;

private:
    std::string folder_;
    std::optional<std::string> saved_;
};

} // namespace corvane::test
