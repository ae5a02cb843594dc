#include "markers/FileMarkers.h"

#include "Mp3Fixture.h"
#include "ProbeChapters.h"
#include "TestFiles.h"
#include "markers/ChapterTag.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace corvane::markers {
namespace {

namespace fs = std::filesystem;

TEST(FileMarkersTest, MarkersMadeWhilePlayingReachTheFileWhenPlaybackStops)
{
    test::TempFolder folder;
    const std::string path = folder.Prefix() + "2016-05-17 14.05.09.mp3";
    ASSERT_TRUE(test::WriteRecordingMp3(path, test::ToneThenSilence(1.0, 3.0, 0.5)));
    ASSERT_TRUE(WriteMarkers(path, MarkerList({2000})));

    FileMarkers held;
    held.Open(path);
    EXPECT_EQ(held.List(), MarkerList({2000}));
    EXPECT_FALSE(held.Unsaved());
    const auto unchanged = fs::last_write_time(path);
    ASSERT_TRUE(held.Save()); // nothing new: the file is not touched
    EXPECT_EQ(fs::last_write_time(path), unchanged);

    EXPECT_EQ(held.Add(500), 0u);
    EXPECT_EQ(held.Add(2000), 1u); // already there
    EXPECT_TRUE(held.Unsaved());
    // Renamed while held: the markers go to the file under its new name.
    const std::string renamed = folder.Prefix() + "interview.mp3";
    fs::rename(path, renamed);
    held.Renamed(renamed);
    ASSERT_TRUE(held.Save());
    EXPECT_FALSE(held.Unsaved());
    const test::ProbedFile probed = test::ProbeChapters(renamed);
    ASSERT_TRUE(probed.ok) << probed.error;
    ASSERT_EQ(probed.chapters.size(), 2u);
    EXPECT_EQ(probed.chapters[0], (test::ProbedChapter{500, 2000, "Marker 1"}));
    EXPECT_EQ(probed.chapters[1].title, "Marker 2");
}

TEST(FileMarkersTest, AFileGoneMeanwhileIsToldAndKeepsTheMarkersUnsaved)
{
    test::TempFolder folder;
    const std::string path = folder.Prefix() + "a.mp3";
    ASSERT_TRUE(test::WriteRecordingMp3(path, test::ToneThenSilence(0.5, 1.0, 0.5)));
    FileMarkers held;
    held.Open(path);
    EXPECT_TRUE(held.List().Empty());
    held.Add(300);
    fs::remove(path);
    const platform::Result<> saved = held.Save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.code(), platform::ErrorCode::NotFound);
    EXPECT_TRUE(held.Unsaved());
    const std::string told = held.DescribeFailedSave(saved.error());
    EXPECT_NE(told.find("\"a.mp3\""), std::string::npos) << told;
    EXPECT_NE(told.find("no longer there"), std::string::npos) << told;

    held.Close();
    EXPECT_EQ(held.Add(100), 0u);
    EXPECT_TRUE(held.List().Empty());
    EXPECT_TRUE(held.Save());
}

} // namespace
} // namespace corvane::markers
