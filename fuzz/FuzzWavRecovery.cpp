// Start-up finds arbitrary contents in the temporary WAV file. The first byte picks how many whole
// seconds follow the header (0 to 3) and the next two a remainder, so the recovery really converts;
// the rest of the input fills the file, repeated. Whatever it holds, the leftover is gone
// afterwards, and it became either a recording that walks as whole frames or a kept WAV file
// whose header matches its bytes.
#include "Mp3FrameWalker.h"
#include "TestFiles.h"
#include "recording/WavHeader.h"
#include "recording/WavRecovery.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// `length` bytes of `pattern` over and over. Copies of what is already filled, doubling, so that
// hundreds of kilobytes cost a few copies rather than one instrumented step per byte.
std::vector<std::uint8_t> Repeated(std::span<const std::uint8_t> pattern, std::size_t length)
{
    std::vector<std::uint8_t> bytes(length);
    if (length == 0) {
        return bytes;
    }
    std::size_t filled = std::min(pattern.size(), length);
    std::memcpy(bytes.data(), pattern.data(), filled);
    while (filled < length) {
        const std::size_t n = std::min(filled, length - filled);
        std::memcpy(bytes.data() + filled, bytes.data(), n);
        filled += n;
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4) {
        return 0;
    }
    const std::size_t seconds = data[0] % 4;
    const std::size_t remainder = (data[1] | data[2] << 8) % 88200;
    const int bitrate = (data[3] & 1) != 0 ? 32 : 100; // one that converts, one that is refused
    data += 4;
    size -= 4;
    const std::size_t length = size == 0 ? 0 : 44 + seconds * 88200 + remainder;
    const std::vector<std::uint8_t> bytes = Repeated(std::span(data, size), length);

    static const corvane::test::TempFolder fuzzFolder;
    const std::string folder = fuzzFolder.Path() + "/";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::filesystem::remove_all(entry.path());
    }
    corvane::test::WriteBytes(folder + "wav.wav", bytes);

    using Kind = corvane::recording::RecoveryOutcome::Kind;
    const corvane::recording::RecoveryOutcome outcome =
        corvane::recording::RecoverLeftoverRecording(folder, bitrate);
    if (std::filesystem::exists(folder + "wav.wav")) {
        Fail("the leftover is still in the way");
    }
    const std::size_t expectedSeconds = length >= 44 + 88200 ? (length - 44) / 88200 : 0;
    if (static_cast<std::size_t>(outcome.seconds) != expectedSeconds) {
        Fail("seconds do not follow the file's length");
    }
    switch (outcome.kind) {
    case Kind::Removed:
        if (expectedSeconds != 0) {
            Fail("sound was deleted");
        }
        break;
    case Kind::Converted: {
        const corvane::test::Mp3Walk walk = corvane::test::WalkMp3File(outcome.conversion.mp3Path);
        if (!walk.addsUp || walk.frames.empty()) {
            Fail("the recovered recording does not walk as whole frames");
        }
        break;
    }
    case Kind::Kept: {
        const std::vector<std::uint8_t> keptBytes =
            corvane::test::ReadBytes(outcome.conversion.keptWavPath);
        const auto header =
            corvane::recording::MakeWavHeader(static_cast<std::uint32_t>(expectedSeconds * 88200));
        if (keptBytes.size() != 44 + expectedSeconds * 88200 ||
            !std::equal(header.begin(), header.end(), keptBytes.begin()) ||
            !std::equal(keptBytes.begin() + 44, keptBytes.end(), bytes.begin() + 44)) {
            Fail("the kept WAV file's header does not match its sound");
        }
        break;
    }
    default:
        Fail("a regular leftover was neither removed, converted nor kept");
    }
    return 0;
}
