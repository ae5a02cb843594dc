#include "library/RecordingsList.h"

#include "TestFiles.h"
#include "system/Text.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::library {
namespace {

namespace fs = std::filesystem;
using platform::Utf8ToUtf16;

// Stands in for the main window's list box: keeps what a rebuild puts there.
class FakeList : public ListSink {
public:
    void ResetContent() override
    {
        ++resets;
        lines.clear();
        names.clear();
        finished = false;
    }
    void AddString(std::u16string_view line, std::string_view exactName) override
    {
        lines.emplace_back(line);
        names.emplace_back(exactName);
    }
    void FinishContent() override { finished = true; }

    int count() const { return static_cast<int>(lines.size()); }
    std::optional<std::string> PathOf(int index) const
    {
        return PathOfSelectedLine(count(), index,
                                  index >= 0 && index < count() ? lines[index] : u"");
    }

    int resets = 0;
    bool finished = false;
    std::vector<std::u16string> lines;
    std::vector<std::string> names;
};

class RecordingsListTest : public ::testing::Test {
protected:
    std::string prefix() const { return folder_.Prefix(); }
    std::u16string folderText() const { return Utf8ToUtf16(prefix()); }

    void MakeFile(const std::string& name, std::uintmax_t size = 0) const
    {
        folder_.MakeFile(name, size);
    }

    // One tick of the refresh timer with a rebuild asked for.
    void Rebuild(const std::u16string& text)
    {
        int dirty = 1;
        RefreshRecordingList(dirty, text, list_);
        EXPECT_EQ(dirty, 0);
        EXPECT_TRUE(list_.finished);
    }
    void Rebuild() { Rebuild(folderText()); }

    static bool Exists(const std::string& path)
    {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0;
    }

    test::TempFolder folder_;
    FakeList list_;
};

TEST_F(RecordingsListTest, TickWithoutRequestChangesNothing)
{
    MakeFile("a.mp3");
    Rebuild();
    MakeFile("b.mp3");
    for (int dirty : {0, 2, -1}) {
        int flag = dirty;
        RefreshRecordingList(flag, folderText(), list_);
        EXPECT_EQ(flag, dirty);
    }
    EXPECT_EQ(list_.resets, 1);
    EXPECT_EQ(list_.lines, std::vector<std::u16string>{u"a.mp3 -          0"});
}

TEST_F(RecordingsListTest, NewestRecordingOnTop)
{
    MakeFile("2016-05-17 14.05.09.mp3", 480235);
    MakeFile("2016-05-17 14.07.30.mp3", 1);
    MakeFile("2016-12-01 08.00.00.mp3", 12345678901); // sparse
    MakeFile("notes.txt", 3);
    MakeFile("empty.mp3");
    fs::create_directory(folder_.File("b.mp3"));
    Rebuild();
    const std::vector<std::u16string> expected = {
        u"empty.mp3 -          0",
        u"b.mp3 -          0",
        u"2016-12-01 08.00.00.mp3 - 12345678901",
        u"2016-05-17 14.07.30.mp3 -          1",
        u"2016-05-17 14.05.09.mp3 -     480235",
    };
    EXPECT_EQ(list_.lines, expected);
    EXPECT_EQ(list_.names[2], "2016-12-01 08.00.00.mp3");
    EXPECT_EQ(list_.lines[4].size(), 36u);
}

// A folder that is empty, missing, or removed while the program runs empties the list.
TEST_F(RecordingsListTest, EmptyOrMissingFolderGivesEmptyList)
{
    Rebuild();
    EXPECT_TRUE(list_.lines.empty());

    Rebuild(Utf8ToUtf16(prefix() + "missing/"));
    EXPECT_TRUE(list_.lines.empty());

    MakeFile("2016-05-17 14.05.09.mp3", 10);
    Rebuild();
    ASSERT_EQ(list_.count(), 1);
    const std::u16string oldLine = list_.lines[0];
    fs::remove_all(folder_.Path());
    Rebuild();
    EXPECT_TRUE(list_.lines.empty());
    EXPECT_EQ(list_.resets, 4);
    EXPECT_FALSE(PathOfSelectedLine(1, 0, oldLine)); // a stale line reaches nothing
}

TEST_F(RecordingsListTest, NamesThatAreNotUtf8KeepTheirExactBytes)
{
    MakeFile("take\xFE.mp3", 1);
    MakeFile("take\xFF.mp3", 2);
    Rebuild();
    ASSERT_EQ(list_.count(), 2);
    EXPECT_EQ(list_.lines[0], u"take\uFFFD.mp3 -          2");
    EXPECT_EQ(list_.lines[1], u"take\uFFFD.mp3 -          1");
    EXPECT_EQ(list_.PathOf(0), prefix() + "take\xFF.mp3");
    EXPECT_EQ(list_.PathOf(1), prefix() + "take\xFE.mp3");
    EXPECT_EQ(list_.names[0], "take\xFF.mp3");
}

TEST_F(RecordingsListTest, LongNameIsCutForDisplayOnly)
{
    const std::string name = std::string(246, 'n') + ".mp3";
    MakeFile(name, 42);
    Rebuild();
    ASSERT_EQ(list_.count(), 1);
    EXPECT_EQ(list_.lines[0].size(), kLineUnits - 1);
    EXPECT_TRUE(list_.lines[0].ends_with(u"n\u2026 -         42"));
    EXPECT_EQ(std::u16string_view(NameTable[1]).size(), kNameRowUnits - 1);
    const auto path = list_.PathOf(0);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, prefix() + name);
    EXPECT_TRUE(Exists(*path));
}

// Play and delete reach exactly the file of the line, whatever its name and the folder text.
TEST_F(RecordingsListTest, SelectedLineReachesItsOwnFile)
{
    const std::string recording = "2016-05-17 14.05.09.mp3";
    MakeFile(recording, 480235);
    MakeFile("memo.mp3", 3);
    // The first 23 units of the memo's line name this file; it must never be reached.
    MakeFile("memo.mp3 -          3xx", 1);
    MakeFile("rec1.mp3", 4);

    struct Case {
        std::u16string folderText;
        std::string line0Path; // path of the top line
    };
    const Case cases[] = {
        {folderText(), prefix() + "rec1.mp3"},
        {Utf8ToUtf16(prefix() + "rec"), prefix() + "rec1.mp3"}, // name prefix, not "…/recrec1.mp3"
        {u"", "rec1.mp3"},                                      // the current directory
    };
    const fs::path previous = fs::current_path();
    fs::current_path(folder_.Path());
    for (const Case& c : cases) {
        Rebuild(c.folderText);
        EXPECT_EQ(list_.PathOf(0), c.line0Path);
    }
    fs::current_path(previous);

    Rebuild();
    ASSERT_EQ(list_.count(), 3);
    EXPECT_EQ(list_.lines[1], u"memo.mp3 -          3");
    EXPECT_EQ(list_.PathOf(1), prefix() + "memo.mp3");
    // For a recording the exact name is the first 23 units of its line.
    ASSERT_EQ(list_.lines[2].substr(0, 23), Utf8ToUtf16(recording));
    EXPECT_EQ(list_.PathOf(2), prefix() + recording);

    // No selection, a selection past the end, a list or line other than the rebuild's: nothing.
    EXPECT_FALSE(list_.PathOf(-1));
    EXPECT_FALSE(list_.PathOf(3));
    EXPECT_FALSE(PathOfSelectedLine(2, 1, list_.lines[1]));
    EXPECT_FALSE(PathOfSelectedLine(3, 1, list_.lines[2]));
    EXPECT_FALSE(PathOfSelectedLine(3, 1, u"memo.mp3"));

    // A path taken before a rebuild still names the file of that line.
    const auto path = list_.PathOf(1);
    MakeFile("zz.mp3");
    Rebuild();
    ASSERT_TRUE(path);
    EXPECT_EQ(::unlink(path->c_str()), 0);
    EXPECT_TRUE(Exists(prefix() + "memo.mp3 -          3xx"));
}

// A folder of more recordings than the list holds: the newest are listed (the top of the list),
// the oldest left out, and a last line says how many; it reaches no file.
TEST_F(RecordingsListTest, KeepsTheNewest31999EntriesAndSaysHowManyAreLeftOut)
{
    constexpr int kFiles = 32101;
    char name[32];
    for (int i = 0; i < kFiles; ++i) {
        std::snprintf(name, sizeof name, "%05d.mp3", i);
        folder_.MakeFile(name);
    }
    Rebuild();
    ASSERT_EQ(list_.count(), kMaxListedEntries + 1);
    EXPECT_EQ(list_.lines.front(), u"32100.mp3 -          0");
    EXPECT_EQ(list_.lines[kMaxListedEntries - 1], u"00102.mp3 -          0");
    EXPECT_EQ(list_.lines.back(), Utf8ToUtf16(NotListedText(102)));
    EXPECT_NE(NotListedText(102).find("102 older recordings are not listed"), std::string::npos);
    EXPECT_EQ(list_.PathOf(0), prefix() + "32100.mp3");
    EXPECT_EQ(list_.PathOf(kMaxListedEntries - 1), prefix() + "00102.mp3");
    EXPECT_EQ(list_.PathOf(kMaxListedEntries), std::nullopt);
    EXPECT_TRUE(IsNotListedLine(list_.count(), kMaxListedEntries));
    EXPECT_FALSE(IsNotListedLine(list_.count(), 0));

    // Back within the limit, the line goes.
    for (int i = 0; i < 102; ++i) {
        std::snprintf(name, sizeof name, "%05d.mp3", i);
        fs::remove(folder_.File(name));
    }
    Rebuild();
    ASSERT_EQ(list_.count(), kMaxListedEntries);
    EXPECT_EQ(list_.lines.back(), u"00102.mp3 -          0");
    EXPECT_FALSE(IsNotListedLine(list_.count(), kMaxListedEntries - 1));
}

} // namespace
} // namespace corvane::library
