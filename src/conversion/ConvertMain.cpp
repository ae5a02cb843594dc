// corvane-convert [--threads N] WAV MP3 [KBPS]: converts a 16-bit PCM WAV file into an MP3 file,
// the way the recorder converts its recordings, on N threads (default: one per core; the bytes
// are the same for any N). Exit status 0 when the MP3 file was written, 1 when it was not (the
// reason is on standard error), 2 on wrong usage.
#include "conversion/WavToMp3.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool ParseInt(const char* text, long low, long high, std::int32_t* out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < low || value > high) {
        return false;
    }
    *out = static_cast<std::int32_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    corvane::conversion::ConversionOptions options;
    int first = 1;
    bool usable = true;
    if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
        usable = ParseInt(argv[2], 1, 1024, &options.threads);
        first = 3;
    }
    const int positional = argc - first;
    std::int32_t kbps = 32;
    if (!usable || positional < 2 || positional > 3 ||
        (positional == 3 && !ParseInt(argv[first + 2], INT32_MIN, INT32_MAX, &kbps))) {
        std::fprintf(stderr,
                     "usage: corvane-convert [--threads N] WAV MP3 [KBPS]\n"
                     "Converts a 16-bit PCM WAV file into a single-channel MP3 file at KBPS "
                     "kbit/s (default 32), on N threads (default: one per processor core).\n");
        return 2;
    }
    const corvane::conversion::ConversionResult result =
        corvane::conversion::ConvertWavToMp3(argv[first + 1], argv[first], kbps, options);
    return result.code == corvane::conversion::kConversionDone ? 0 : 1;
}
