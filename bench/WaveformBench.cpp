// The waveform of a recording against libmpg123 decoding the same file from start to end on one
// core with the program's decoder, in the same run. Aims: a 300-second take's waveform in at
// most 50 ms; a 1-hour file in at most 0.3 s on 8 threads.
// BM_Decode/SECONDS: the one-core decoding. BM_Waveform/SECONDS/THREADS: the peaks of the file,
// read from the disk cache, as the player strip asks for them.
#include "WavFixture.h"
#include "conversion/WavToMp3.h"
#include "sound/Mp3Decoder.h"
#include "waveform/PeakScan.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <map>
#include <vector>

namespace {

constexpr int kTakeSeconds = 300;
constexpr int kBitrate = 32; // the program's default

struct Fixture {
    corvane::test::TempFolder folder;
    std::map<int, std::string> files; // by length in seconds

    Fixture()
    {
        const std::string wav = folder.File("wav.wav");
        const std::string take = folder.File("take.mp3");
        corvane::test::WriteWavFile(
            wav, {}, corvane::test::MakeSpeechLike(44100, std::size_t{44100} * kTakeSeconds));
        corvane::conversion::ConvertWavToMp3(take, wav, kBitrate, {.diagnostics = nullptr});
        files[kTakeSeconds] = take;
        // An hour: twelve takes one after another. Our frames stand alone, so the stream is
        // whole, as one long recording's would be.
        std::ifstream in(take, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        const std::string hour = folder.File("hour.mp3");
        std::ofstream out(hour, std::ios::binary);
        for (int i = 0; i < 3600 / kTakeSeconds; ++i) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        files[3600] = hour;
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_Decode(benchmark::State& state)
{
    const std::string& path = TheFixture().files.at(static_cast<int>(state.range(0)));
    std::vector<std::int16_t> buffer(1152 * 64);
    for (auto _ : state) {
        corvane::platform::Mp3Decoder decoder;
        if (!decoder.Open(path)) {
            state.SkipWithError("cannot open");
            break;
        }
        std::int64_t samples = 0;
        for (;;) {
            const corvane::platform::DecodedBlock block = decoder.Read(buffer);
            samples += static_cast<std::int64_t>(block.samples);
            if (block.end || !block.result || block.samples == 0) {
                break;
            }
        }
        benchmark::DoNotOptimize(samples);
    }
}

void BM_Waveform(benchmark::State& state)
{
    const std::string& path = TheFixture().files.at(static_cast<int>(state.range(0)));
    const auto threads = static_cast<unsigned>(state.range(1));
    for (auto _ : state) {
        const auto profile = corvane::waveform::ComputePeaks(path, threads);
        if (!profile) {
            state.SkipWithError(profile.message().c_str());
            break;
        }
        benchmark::DoNotOptimize(profile.value().Blocks().data());
    }
}

} // namespace

BENCHMARK(BM_Decode)->Arg(kTakeSeconds)->Arg(3600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Waveform)
    ->Args({kTakeSeconds, 1})
    ->Args({kTakeSeconds, 8})
    ->Args({3600, 1})
    ->Args({3600, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_MAIN();
