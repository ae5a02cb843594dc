// Converts arbitrary bytes as a WAV file, through a file as the program does, at a bitrate the
// first byte picks: no crash, no hang, nothing read beyond a buffer, and every MP3 that comes
// out is a run of whole frames that covers the file exactly and decodes. The parallel path, on
// threads and short segments the first byte picks too, gives the same result and bytes.
#include "Mp3Decode.h"
#include "Mp3FrameWalker.h"
#include "TestFiles.h"
#include "conversion/WavToMp3.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int kBitrates[] = {32, 40, 64, 128, 160, 256, 320, 0, 100, -8};
    if (size == 0) {
        return 0;
    }
    const int bitrate = kBitrates[data[0] % std::size(kBitrates)];
    static const corvane::test::TempFolder folder;
    const std::string wav = folder.File("in.wav");
    const std::string mp3 = folder.File("out.mp3");
    corvane::test::WriteBytes(wav, data + 1, size - 1);
    std::filesystem::remove(mp3);

    const std::int32_t result = corvane::conversion::EncodeWavToMp3(mp3, wav, bitrate, nullptr);
    const bool made = std::filesystem::exists(mp3);
    if (result == corvane::conversion::kConversionDone) {
        const corvane::test::Mp3Walk walk = corvane::test::WalkMp3File(mp3);
        if (!walk.addsUp) {
            std::fprintf(stderr, "MP3 does not walk as whole frames: %s\n", walk.problem.c_str());
            std::abort();
        }
        if (walk.fileSize > 0 && !corvane::test::DecodeMp3File(mp3).ok) {
            std::fprintf(stderr, "MP3 does not decode\n");
            std::abort();
        }
    } else if (result != corvane::conversion::kNoMp3File || made) {
        std::fprintf(stderr, "result %d with the MP3 file %s\n", result, made ? "left" : "absent");
        std::abort();
    }
    const std::vector<std::uint8_t> oneCore = corvane::test::ReadBytes(mp3);
    std::filesystem::remove(mp3);
    const corvane::conversion::ConversionResult parallel =
        corvane::conversion::ConvertWavToMp3(mp3, wav, bitrate,
                                             {.diagnostics = nullptr,
                                              .threads = 2 + (data[0] >> 4) % 3,
                                              .segmentFrames = 1 + (data[0] >> 6)});
    if (parallel.code != result || corvane::test::ReadBytes(mp3) != oneCore ||
        std::filesystem::exists(mp3) != made) {
        std::fprintf(stderr, "the parallel path gave result %d and other bytes\n", parallel.code);
        std::abort();
    }
    return 0;
}
