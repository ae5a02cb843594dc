#include "settings/ChoiceFolder.h"

#include "system/posix/PrivateFiles.h"

namespace corvane::settings {

platform::Result<bool> CreateChoiceFolder(const std::string& path)
{
    return platform::CreatePrivateFolder(path);
}

} // namespace corvane::settings
