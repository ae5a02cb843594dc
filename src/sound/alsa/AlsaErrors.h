#pragma once

#include <string>

namespace corvane::platform {

// ALSA prints its library messages on the standard error stream unless a handler takes them.
// These functions install one process-wide handler (once) that keeps the last message of each
// thread instead, so that a device can put the detail into the message it shows the user.
// Safe on any thread; every ALSA user of the program goes through here rather than calling
// snd_lib_error_set_handler itself.
void InstallAlsaErrorHandler();

// The ALSA library messages reported on the calling thread since the previous call, joined by
// "; ", or an empty text; clears them.
std::string TakeAlsaErrorText();

} // namespace corvane::platform
