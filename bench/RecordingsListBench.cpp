// One rebuild of the recordings list from a folder of 31,999 recordings, against a bare readdir
// loop over the same folder (and one that also reads each entry's size, as the list must).
#include "TestFiles.h"
#include "library/RecordingsList.h"
#include "system/DirectorySearch.h"
#include "system/Text.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// The folder of recordings, made once for the whole run and removed at exit: 31,999 recording
// names, one a minute from 2016-01-01 00.00.00 on, each of its own (sparse) size.
class BenchFolder {
public:
    BenchFolder()
    {
        char name[64];
        for (int i = 0; i < corvane::library::kMaxListedEntries; ++i) {
            const int day = i / 1440;
            std::snprintf(name, sizeof name, "2016-%02d-%02d %02d.%02d.00.mp3", 1 + day / 28,
                          1 + day % 28, (i / 60) % 24, i % 60);
            folder_.MakeFile(name, 100000 + static_cast<std::uintmax_t>(i));
        }
    }
    std::string prefix() const { return folder_.Prefix(); }

private:
    corvane::test::TempFolder folder_;
};

const BenchFolder& Folder()
{
    static const BenchFolder folder;
    return folder;
}

class CountingSink : public corvane::library::ListSink {
public:
    void ResetContent() override { lines = 0; }
    void AddString(std::u16string_view line, std::string_view exactName) override
    {
        benchmark::DoNotOptimize(line.data());
        benchmark::DoNotOptimize(exactName.data());
        ++lines;
    }
    int lines = 0;
};

void BM_RebuildList(benchmark::State& state)
{
    const std::u16string folderText = corvane::platform::Utf8ToUtf16(Folder().prefix());
    CountingSink sink;
    for (auto _ : state) {
        int dirty = 1;
        corvane::library::RefreshRecordingList(dirty, folderText, sink);
    }
    if (sink.lines != corvane::library::kMaxListedEntries) {
        state.SkipWithError("the list is not full");
    }
    state.counters["lines"] = sink.lines;
}

void BM_SearchOnly(benchmark::State& state)
{
    const std::string pattern = Folder().prefix() + "*.Mp3";
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            corvane::platform::SearchDirectory(pattern).value().entries.size());
    }
}

void BM_BareReaddir(benchmark::State& state)
{
    const std::string folder = Folder().prefix();
    for (auto _ : state) {
        DIR* dir = ::opendir(folder.c_str());
        int count = 0;
        while (const dirent* entry = ::readdir(dir)) {
            benchmark::DoNotOptimize(entry->d_name[0]);
            ++count;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(count);
    }
}

void BM_ReaddirWithSizes(benchmark::State& state)
{
    const std::string folder = Folder().prefix();
    for (auto _ : state) {
        DIR* dir = ::opendir(folder.c_str());
        std::uint64_t total = 0;
        while (const dirent* entry = ::readdir(dir)) {
            struct stat info {};
            if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0) {
                total += static_cast<std::uint64_t>(info.st_size);
            }
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_BareReaddir)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirWithSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
