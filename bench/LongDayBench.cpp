// A long day in one run of the program: 500 recordings of a second each, one after another,
// over the scripted input (faster than real time), the window offscreen. Reports the memory
// (resident set) after the first 50 and at the end, and the open descriptors; the day is
// sound when the memory has grown by less than 5 MiB over the 450 later recordings.
#include "ProgramFixture.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

double ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1024.0;
}

void BM_LongDay(benchmark::State& state)
{
    for (auto _ : state) {
        corvane::test::ScriptedProgram f("", corvane::test::MemoryPlayer(),
                                         corvane::test::Blocks(1));
        if (!f.Start() || !corvane::test::RecordOneSecondEach(f, 0, 50)) {
            state.SkipWithError("the first recordings were not made");
            return;
        }
        const double afterFifty = ResidentKiB();
        const double descriptors = static_cast<double>(corvane::test::OpenDescriptors());
        if (!corvane::test::RecordOneSecondEach(f, 50, 450)) {
            state.SkipWithError("a later recording was not made");
            return;
        }
        const double atEnd = ResidentKiB();
        state.counters["rss_after_50_KiB"] = afterFifty;
        state.counters["rss_at_500_KiB"] = atEnd;
        state.counters["rss_growth_KiB"] = atEnd - afterFifty;
        state.counters["fds_after_50"] = descriptors;
        state.counters["fds_at_500"] = static_cast<double>(corvane::test::OpenDescriptors());
        state.counters["mp3_files"] =
            static_cast<double>(corvane::test::FilesIn(f.Storage()).size());
    }
}
BENCHMARK(BM_LongDay)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
