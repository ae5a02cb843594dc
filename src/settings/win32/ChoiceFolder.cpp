#include "settings/ChoiceFolder.h"

#include "system/Files.h"

namespace corvane::settings {

platform::Result<bool> CreateChoiceFolder(const std::string& path)
{
    if (platform::PathExists(path)) {
        return false;
    }
    if (const platform::Result<> made = platform::CreateFolder(path); !made) {
        return made.error();
    }
    return true;
}

} // namespace corvane::settings
