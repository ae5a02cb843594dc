#pragma once

#include "system/Result.h"

#include <string>
#include <string_view>

namespace corvane::platform::win32 {

// The UTF-16 form of a UTF-8 text, for the wide Windows calls; never the local code page.
std::wstring Wide(std::string_view utf8);

// The UTF-8 form of a wide text that Windows handed back.
std::string Utf8(std::wstring_view wide);

// An Error for a GetLastError value: the code the program branches on, and the same reason
// text as on Linux (the C library's words for the nearest errno), so that messages read alike.
Error ErrorOfSystem(unsigned long error, ErrorCode otherwise);

// The Error of a wave-in (`waveIn` true) or wave-out result code: NotFound when there is no
// device at all (also when no sound server answers), Busy, Unsupported for a refused format,
// DeviceFailed otherwise; the reason in the multimedia system's words.
Error MultimediaError(unsigned result, bool waveIn);

// The errno value nearest to a GetLastError value (EIO when none is near).
int ErrnoOfSystem(unsigned long error);

} // namespace corvane::platform::win32
