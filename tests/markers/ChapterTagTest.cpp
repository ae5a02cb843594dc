// The chapters as other players see them: ffprobe reads every file these tests write.
#include "markers/ChapterTag.h"

#include "Mp3Decode.h"
#include "Mp3Fixture.h"
#include "ProbeChapters.h"
#include "TestFiles.h"
#include "markers/Mp3Layout.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <unistd.h>

namespace corvane::markers {
namespace {

namespace fs = std::filesystem;

class ChapterTagTest : public testing::Test {
protected:
    void SetUp() override
    {
        path_ = folder_.Prefix() + "2016-05-17 14.05.09.mp3";
        // 3 s of sound: 115 frames of 1,152 samples (the last partly silence), 3,004 ms.
        ASSERT_TRUE(test::WriteRecordingMp3(path_, test::ToneThenSilence(2.0, 3.0, 0.5)));
        plain_ = test::ReadBytes(path_);
    }

    std::vector<std::uint8_t> AudioOf(const std::vector<std::uint8_t>& bytes) const
    {
        const std::size_t start =
            static_cast<std::size_t>(LeadingTagBytes(std::as_bytes(std::span(bytes))));
        return {bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end()};
    }

    test::TempFolder folder_;
    std::string path_;
    std::vector<std::uint8_t> plain_;
};

TEST_F(ChapterTagTest, OtherReadersSeeOneChapterPerMarkerAndTheSoundIsUntouched)
{
    ASSERT_TRUE(WriteMarkers(path_, MarkerList({2500, 0, 1200})));
    const test::ProbedFile probed = test::ProbeChapters(path_);
    ASSERT_TRUE(probed.ok) << probed.error;
    const std::vector<test::ProbedChapter> expected = {
        {0, 1200, "Marker 1"}, {1200, 2500, "Marker 2"}, {2500, 3004, "Marker 3"}};
    EXPECT_EQ(probed.chapters, expected);

    const std::vector<std::uint8_t> tagged = test::ReadBytes(path_);
    ASSERT_EQ(std::string(tagged.begin(), tagged.begin() + 4), std::string("ID3\x04", 4));
    EXPECT_EQ(AudioOf(tagged), plain_);
    const test::DecodedMp3 decoded = test::DecodeMp3File(path_);
    ASSERT_TRUE(decoded.ok) << decoded.error;

    // TagLib's own view: a version 2.4 tag with a table of contents.
    TagLib::MPEG::File file(path_.c_str(), false);
    ASSERT_TRUE(file.hasID3v2Tag());
    EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), 4u);
    EXPECT_EQ(file.ID3v2Tag()->frameList("CHAP").size(), 3u);
    EXPECT_EQ(file.ID3v2Tag()->frameList("CTOC").size(), 1u);
    EXPECT_EQ(ReadMarkers(path_).value(), MarkerList({0, 1200, 2500}));
}

TEST_F(ChapterTagTest, NoMarkersMeansThePlainFramesByteForByte)
{
    // Nothing to write: the file is not even rewritten.
    const auto before = fs::last_write_time(path_);
    ASSERT_TRUE(WriteMarkers(path_, MarkerList()));
    EXPECT_EQ(test::ReadBytes(path_), plain_);
    EXPECT_EQ(fs::last_write_time(path_), before);
    EXPECT_TRUE(ReadMarkers(path_).value().Empty());

    // Markers changed, then all removed: the tag goes with them.
    ASSERT_TRUE(WriteMarkers(path_, MarkerList({1000})));
    ASSERT_TRUE(WriteMarkers(path_, MarkerList({500, 2000})));
    const test::ProbedFile probed = test::ProbeChapters(path_);
    ASSERT_TRUE(probed.ok) << probed.error;
    ASSERT_EQ(probed.chapters.size(), 2u);
    EXPECT_EQ(probed.chapters[0], (test::ProbedChapter{500, 2000, "Marker 1"}));
    ASSERT_TRUE(WriteMarkers(path_, MarkerList()));
    EXPECT_EQ(test::ReadBytes(path_), plain_);
}

TEST_F(ChapterTagTest, TheTagOfAnotherProgramKeepsItsFrames)
{
    {
        TagLib::MPEG::File file(path_.c_str(), false);
        file.ID3v2Tag(true)->setTitle("Interview");
        ASSERT_TRUE(
            file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3));
    }
    ASSERT_TRUE(WriteMarkers(path_, MarkerList({1000})));
    test::ProbedFile probed = test::ProbeChapters(path_);
    ASSERT_TRUE(probed.ok) << probed.error;
    EXPECT_EQ(probed.title, "Interview");
    EXPECT_EQ(probed.chapters, (std::vector<test::ProbedChapter>{{1000, 3004, "Marker 1"}}));
    EXPECT_EQ(AudioOf(test::ReadBytes(path_)), plain_);

    ASSERT_TRUE(WriteMarkers(path_, MarkerList()));
    probed = test::ProbeChapters(path_);
    ASSERT_TRUE(probed.ok) << probed.error;
    EXPECT_EQ(probed.title, "Interview");
    EXPECT_TRUE(probed.chapters.empty());
}

TEST_F(ChapterTagTest, AFileThatCannotBeTaggedKeepsItsSound)
{
    EXPECT_EQ(WriteMarkers(folder_.Prefix() + "gone.mp3", MarkerList({1})).code(),
              platform::ErrorCode::NotFound);
    EXPECT_EQ(ReadMarkers(folder_.Prefix() + "gone.mp3").code(), platform::ErrorCode::NotFound);
    const std::string notMp3 = folder_.Prefix() + "notes.mp3";
    test::WriteBytes(notMp3, std::vector<std::uint8_t>(4000, 'x'));
    EXPECT_EQ(WriteMarkers(notMp3, MarkerList({1})).code(), platform::ErrorCode::InvalidData);
    EXPECT_EQ(test::ReadBytes(notMp3), std::vector<std::uint8_t>(4000, 'x'));
    EXPECT_EQ(WriteMarkers(folder_.Path(), MarkerList({1})).code(),
              platform::ErrorCode::NotRegularFile);
    if (::geteuid() != 0) {
        fs::permissions(path_, fs::perms::owner_read);
        EXPECT_EQ(WriteMarkers(path_, MarkerList({1})).code(), platform::ErrorCode::AccessDenied);
        EXPECT_EQ(test::ReadBytes(path_), plain_);
    }
}

TEST_F(ChapterTagTest, AKillWhileTaggingLeavesTheFileAsItWasOrAsItIsToBe)
{
    ASSERT_TRUE(WriteMarkers(path_, MarkerList({1000})));
    const std::vector<std::uint8_t> before = test::ReadBytes(path_);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)WriteMarkers(path_, MarkerList({1000, 2000}), [] { ::raise(SIGKILL); });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // The complete new file waited under another name; the recording itself is as it was.
    EXPECT_EQ(test::ReadBytes(path_), before);
    ASSERT_TRUE(WriteMarkers(path_, MarkerList({1000, 2000})));
    EXPECT_EQ(ReadMarkers(path_).value(), MarkerList({1000, 2000}));
    std::size_t listed = 0;
    for (const auto& entry : fs::directory_iterator(folder_.Path())) {
        listed += entry.path().extension() == ".mp3" ? 1 : 0;
    }
    EXPECT_EQ(listed, 1u);
}

} // namespace
} // namespace corvane::markers
