// corvane-convert [--threads N] WAV MP3 [KBPS]: converts a 16-bit PCM WAV file into an MP3 file,
// the way the recorder converts its recordings, on N threads (default: one per core; the bytes
// are the same for any N). Exit status 0 when the MP3 file was written, 1 when it was not (the
// reason is on standard error), 2 on wrong usage.
#include "conversion/WavToMp3.h"
#include "system/Files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
    const std::vector<std::string> args = corvane::platform::CommandLineArguments(argc, argv);
    corvane::conversion::ConversionOptions options;
    std::size_t first = 1;
    bool usable = true;
    if (args.size() > 2 && args[1] == "--threads") {
        usable = ParseInt(args[2].c_str(), 1, 1024, &options.threads);
        first = 3;
    }
    const std::size_t positional = args.size() - first;
    std::int32_t kbps = 32;
    if (!usable || positional < 2 || positional > 3 ||
        (positional == 3 && !ParseInt(args[first + 2].c_str(), INT32_MIN, INT32_MAX, &kbps))) {
        std::fprintf(stderr,
                     "usage: corvane-convert [--threads N] WAV MP3 [KBPS]\n"
                     "Converts a 16-bit PCM WAV file into a single-channel MP3 file at KBPS "
                     "kbit/s (default 32), on N threads (default: one per processor core).\n");
        return 2;
    }
    const corvane::conversion::ConversionResult result =
        corvane::conversion::ConvertWavToMp3(args[first + 1], args[first], kbps, options);
    return result.code == corvane::conversion::kConversionDone ? 0 : 1;
}
