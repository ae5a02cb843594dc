// A folder change in a folder of 32,000 recordings, with the whole program offscreen: the window
// thread's time from the change (a recording renamed by another program, which the folder watch
// notices) to the list showing it, and the memory that the full list takes above an empty one.
//
// The window thread's time is that of every event it handles (QApplication::notify, outermost
// calls), summed, so that the second the list waits for its refresh tick costs nothing; the
// longest of those calls is the longest the window stood still. The thread's CPU time in those
// calls is given beside it. The memory is the resident set and the heap in use (mallinfo2),
// each after the list shows the 32,000 lines, less what it was while the list was empty, and
// of the resident set the part that the static name and size tables take.
#include "ProgramFixture.h"
#include "library/RecordingsList.h"
#include "system/FreeMemory.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kList = corvane::res::IDC_RECORDINGS_LIST;
constexpr int kRecordings = 32000;

double ThreadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Times every event the window thread handles while metering.
class MeteredApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!metering_ || depth_ > 0) {
            ++depth_;
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        ++depth_;
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadCpuMs();
        const bool handled = QApplication::notify(receiver, event);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        cpuMs_ += ThreadCpuMs() - cpuStart;
        --depth_;
        busyMs_ += ms;
        longestMs_ = std::max(longestMs_, ms);
        return handled;
    }

    void Start()
    {
        busyMs_ = 0;
        cpuMs_ = 0;
        longestMs_ = 0;
        metering_ = true;
    }
    void Stop() { metering_ = false; }
    double BusyMs() const { return busyMs_; }
    double LongestMs() const { return longestMs_; }
    double CpuMs() const { return cpuMs_; }

private:
    bool metering_ = false;
    int depth_ = 0;
    double busyMs_ = 0;
    double cpuMs_ = 0;
    double longestMs_ = 0;
};

MeteredApplication* Application()
{
    return static_cast<MeteredApplication*>(QCoreApplication::instance());
}

double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

double HeapMiB()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// How much of a static table is resident (its pages touched by a rebuild), in MiB.
template <class Table> double ResidentTableMiB(const Table& table)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(&table) / page * page;
    const auto end = reinterpret_cast<std::uintptr_t>(&table) + sizeof table;
    std::vector<unsigned char> resident((end - start + page - 1) / page);
    if (::mincore(reinterpret_cast<void*>(start), end - start, resident.data()) != 0) {
        return 0;
    }
    double pages = 0;
    for (const unsigned char r : resident) {
        pages += (r & 1) != 0 ? 1 : 0;
    }
    return pages * static_cast<double>(page) / (1024.0 * 1024.0);
}

double ResidentTablesMiB()
{
    return ResidentTableMiB(corvane::library::NameTable) +
           ResidentTableMiB(corvane::library::SizeTable);
}

// The name of recording `i`: one a minute from 2016-01-01 00.00.00 on (28-day months).
std::string RecordingName(int i)
{
    char name[64];
    const int day = i / 1440;
    std::snprintf(name, sizeof name, "%04d-%02d-%02d %02d.%02d.00.mp3", 2016 + day / 336,
                  1 + day / 28 % 12, 1 + day % 28, (i / 60) % 24, i % 60);
    return name;
}

// The program, its list first filled from an empty folder, then from one of 32,000 recordings
// of their own small (sparse) sizes.
struct BigFolder {
    BigFolder() : program("empty/", corvane::test::MemoryPlayer(), corvane::test::Blocks(0))
    {
        // Made first, so that what making them takes stays out of the figures.
        for (int i = 0; i < kRecordings; ++i) {
            recordings.MakeFile(RecordingName(i), 100000 + static_cast<std::uintmax_t>(i));
        }
        if (!program.Start() ||
            !QTest::qWaitFor([&] { return program.Window().ListDirty() == 0; }, 5000)) {
            return;
        }
        QTest::qWait(200);
        emptyResident = ResidentMiB();
        emptyHeap = HeapMiB();
        emptyTables = ResidentTablesMiB();
        program.program->Settings().SetStorageFolder(
            corvane::platform::Utf8ToUtf16(recordings.Prefix()));
        program.Window().ListRefresh().Request();
        filled = QTest::qWaitFor([&] { return TopLineIs(RecordingName(kRecordings - 1)); }, 30000);
        QTest::qWait(200);
        fullResident = ResidentMiB();
        fullHeap = HeapMiB();
        fullTables = ResidentTablesMiB();
    }

    bool TopLineIs(const std::string& name)
    {
        return program.Window().ListGetCount(kList) == kRecordings &&
               program.Window().ListGetText(kList, 0).starts_with(
                   corvane::platform::Utf8ToUtf16(name));
    }

    corvane::test::TempFolder recordings;
    corvane::test::ScriptedProgram program;
    bool filled = false;
    double emptyResident = 0;
    double emptyHeap = 0;
    double fullResident = 0;
    double fullHeap = 0;
    double emptyTables = 0;
    double fullTables = 0;
};

// Made at first use; gone before the application.
std::unique_ptr<BigFolder> TheFolder;

BigFolder& Folder()
{
    if (!TheFolder) {
        TheFolder = std::make_unique<BigFolder>();
    }
    return *TheFolder;
}

void BM_ListMemory(benchmark::State& state)
{
    BigFolder& f = Folder();
    if (!f.filled) {
        state.SkipWithError("the list was never filled");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.program.Window().ListGetCount(kList));
    }
    state.counters["lines"] = f.program.Window().ListGetCount(kList);
    state.counters["rss_above_empty_MiB"] = f.fullResident - f.emptyResident;
    state.counters["heap_above_empty_MiB"] = f.fullHeap - f.emptyHeap;
    // The name and size tables are static: resident once a rebuild has written their rows.
    state.counters["tables_above_empty_MiB"] = f.fullTables - f.emptyTables;
}
BENCHMARK(BM_ListMemory)->Iterations(1);

// Each iteration renames the newest recording to a newer name, as another program would, and
// waits until the list shows it on top (the refresh tick comes within a second).
void BM_FolderChange(benchmark::State& state)
{
    BigFolder& f = Folder();
    if (!f.filled) {
        state.SkipWithError("the list was never filled");
        return;
    }
    int newest = kRecordings - 1;
    double busy = 0;
    double longest = 0;
    double cpu = 0;
    for (auto _ : state) {
        const std::string from = f.recordings.File(RecordingName(newest));
        const std::string to = f.recordings.File(RecordingName(newest + 1));
        Application()->Start();
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            state.SkipWithError("the newest recording could not be renamed");
            return;
        }
        ++newest;
        const bool shown =
            QTest::qWaitFor([&] { return f.TopLineIs(RecordingName(newest)); }, 5000);
        // The layout and painting that follow the filling count too.
        QTest::qWait(100);
        Application()->Stop();
        if (!shown) {
            state.SkipWithError("the list never showed the change");
            return;
        }
        state.SetIterationTime(Application()->BusyMs() / 1000.0);
        busy += Application()->BusyMs();
        longest = std::max(longest, Application()->LongestMs());
        cpu += Application()->CpuMs();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["window_busy_ms"] = busy / n;
    state.counters["window_longest_ms"] = longest;
    state.counters["window_cpu_ms"] = cpu / n;
    state.SetLabel("window thread's time per folder change");
}
BENCHMARK(BM_FolderChange)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    corvane::platform::SetUpMemoryReturn(); // as the program's main does
    MeteredApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheFolder.reset();
    return 0;
}
