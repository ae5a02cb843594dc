#pragma once

#include "system/Result.h"

#include <string>

namespace corvane::settings {

// Creates one folder of the user's preferences (the last component of `path` only): true when
// made, false when an entry of that name exists already (the caller meets a wrong kind when it
// writes into it). On POSIX systems the folder is the user's alone (rwx------); on Windows the
// application data folder it is made in is the user's already. Any thread.
platform::Result<bool> CreateChoiceFolder(const std::string& path);

} // namespace corvane::settings
