/*
 * Checks the profile cache against real MP3 files, first alone and then behind the loader that
 * fills it from another thread. The first test follows one file through a miss, a hit, a change on
 * disk and its eviction by newer files. The second waits for the loader's callback and then looks
 * for the result in the same cache.
 */
#include "waveform/WaveformCache.h"

#include "Mp3Fixture.h"
#include "TestFiles.h"
#include "markers/ChapterTag.h"
#include "waveform/WaveformLoader.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace corvane::waveform {
namespace {

TEST(WaveformCacheTest, KeepsAProfileUntilItsFileChanges)
{
    test::TempFolder folder;
    const std::string path = folder.Prefix() + "a.mp3";
    ASSERT_TRUE(test::WriteRecordingMp3(path, test::ToneThenSilence(0.5, 1.0, 0.5)));
    // Room for two profiles, so the two files added at the end are enough to push this one out.
    WaveformCache cache(2);
    EXPECT_EQ(cache.Find(path), nullptr);
    const auto first = cache.Get(path, 2);
    ASSERT_TRUE(first) << first.message();
    // These comparisons are of pointers: the same profile object must come back, not an equal one
    // computed again.
    EXPECT_EQ(cache.Find(path), first.value());
    EXPECT_EQ(cache.Get(path, 2).value(), first.value());

    // Tagged: another size, so computed afresh.
    ASSERT_TRUE(markers::WriteMarkers(path, markers::MarkerList({100})));
    EXPECT_EQ(cache.Find(path), nullptr);
    const auto second = cache.Get(path, 2);
    ASSERT_TRUE(second);
    EXPECT_NE(second.value(), first.value());
    // A new object with the same blocks: the tag changes the file, not its sound.
    EXPECT_EQ(second.value()->Blocks(), first.value()->Blocks());

    // Two more files push the oldest out.
    for (const char* name : {"b.mp3", "c.mp3"}) {
        ASSERT_TRUE(
            test::WriteRecordingMp3(folder.Prefix() + name, test::ToneThenSilence(0.2, 0.5, 0.5)));
        ASSERT_TRUE(cache.Get(folder.Prefix() + name, 2));
    }
    EXPECT_EQ(cache.Find(path), nullptr);
    EXPECT_NE(cache.Find(folder.Prefix() + "c.mp3"), nullptr);
}

TEST(WaveformCacheTest, TheLoaderAnswersOnItsOwnThread)
{
    test::TempFolder folder;
    const std::string path = folder.Prefix() + "a.mp3";
    ASSERT_TRUE(test::WriteRecordingMp3(path, test::ToneThenSilence(0.5, 1.0, 0.5)));
    WaveformCache cache;
    std::mutex mutex;
    std::condition_variable answered;
    std::vector<std::pair<std::string, bool>> answers;
    {
        WaveformLoader loader(cache, 2, [&](const std::string& p, auto profile) {
            const std::lock_guard lock(mutex);
            answers.emplace_back(p, profile.ok());
            answered.notify_all();
        });
        loader.Request(folder.Prefix() + "missing.mp3");
        loader.Request(path);
        // Declared after the loader, the lock is released before the loader is destroyed, so a
        // callback waiting for the mutex can finish even when the assertion fails.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(answered.wait_for(lock, std::chrono::seconds(30), [&] {
            return !answers.empty() && answers.back().first == path;
        }));
    }
    // The first request may have been replaced before it began; the last is always answered.
    EXPECT_EQ(answers.back(), std::make_pair(path, true));
    EXPECT_NE(cache.Find(path), nullptr);
}

} // namespace
} // namespace corvane::waveform
