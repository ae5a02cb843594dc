// corvane-convert WAV MP3 [KBPS]: converts a 16-bit PCM WAV file into an MP3 file, the way the
// recorder converts its recordings. Exit status 0 when the MP3 file was written, 1 when it was
// not (the reason is on standard error), 2 on wrong usage.
#include "conversion/WavToMp3.h"
#include "platform/Files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool ParseKbps(const char* text, std::int32_t* kbps)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) {
        return false;
    }
    *kbps = static_cast<std::int32_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args = corvane::platform::CommandLineArguments(argc, argv);
    std::int32_t kbps = 32;
    if (args.size() < 3 || args.size() > 4 ||
        (args.size() == 4 && !ParseKbps(args[3].c_str(), &kbps))) {
        std::fprintf(stderr, "usage: corvane-convert WAV MP3 [KBPS]\n"
                             "Converts a 16-bit PCM WAV file into a single-channel MP3 file at "
                             "KBPS kbit/s (default 32).\n");
        return 2;
    }
    const std::int32_t result = corvane::conversion::EncodeWavToMp3(args[2], args[1], kbps);
    return result == corvane::conversion::kConversionDone ? 0 : 1;
}
