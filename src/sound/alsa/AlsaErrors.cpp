#include "sound/alsa/AlsaErrors.h"

#include <alsa/asoundlib.h>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace corvane::platform {
namespace {

thread_local std::string lastAlsaError;

void KeepAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int err,
                   const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    if (!lastAlsaError.empty())
        lastAlsaError += "; ";
    lastAlsaError += text;
    while (!lastAlsaError.empty() && (lastAlsaError.back() == '\n' || lastAlsaError.back() == ' '))
        lastAlsaError.pop_back();
    if (err != 0) {
        lastAlsaError += ": ";
        lastAlsaError += snd_strerror(err);
    }
}

} // namespace

void InstallAlsaErrorHandler()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&KeepAlsaError); });
}

std::string TakeAlsaErrorText()
{
    std::string text;
    text.swap(lastAlsaError);
    return text;
}

} // namespace corvane::platform
