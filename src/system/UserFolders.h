#pragma once

#include <string>

namespace corvane::platform {

// The user's home folder: HOME, or the passwd database's entry when HOME is unset or empty (on
// Windows the user's profile folder). Empty when neither is known. No trailing "/" is added.
std::string HomeFolder();

// The user's configuration folder by the XDG conventions: XDG_CONFIG_HOME when it is set to an
// absolute path, else "<home>/.config" (on Windows the roaming application data folder,
// "%APPDATA%"). No trailing separator.
std::string ConfigFolder();

} // namespace corvane::platform
