#include "system/DirectorySearch.h"

#include "TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;

std::vector<std::string> Names(const Result<DirectoryListing>& result)
{
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : result.value().entries) {
        names.push_back(entry.name);
    }
    return names;
}

TEST(DirectorySearchTest, MatchesNamePatternsWithoutRegardToLetterCase)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"a.mp3", "*.Mp3", true},
        {"a.MP3", "*.Mp3", true},
        {"2016-05-17 14.05.09.mp3", "*.Mp3", true},
        {".mp3", "*.Mp3", true},
        {"a.mp3.mp3", "*.Mp3", true},
        {"a.mp3x", "*.Mp3", false},
        {"a.wav", "*.Mp3", false},
        {"a.mp3.wav", "*.Mp3", false},
        {"mp3", "*.Mp3", false},
        {"rec1.mp3", "rec*.Mp3", true},
        {"REC.mp3", "rec*.Mp3", true},
        {"my rec.mp3", "rec*.Mp3", false},
        {"ab.mp3", "?b.mp3", true},
        {"\xC3\xA9"
         "b.mp3",
         "?b.mp3", true}, // "?" takes a whole UTF-8 character
        {"b.mp3", "?b.mp3", false},
        {"\xFF"
         "b.mp3",
         "?b.mp3", true},
        {"anything", "*", true},
        {"a", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesNamePattern(c.name, c.pattern), c.matches)
            << '"' << c.name << "\" against \"" << c.pattern << '"';
    }
}

TEST(DirectorySearchTest, ListsEveryMatchingEntryWithItsSize)
{
    TempFolder folder;
    folder.MakeFile("a.mp3", 5);
    folder.MakeFile("B.MP3", 1234);
    folder.MakeFile("c.Mp3");
    folder.MakeFile(".hidden.mp3", 7);
    folder.MakeFile("d.mp3x", 9);
    folder.MakeFile("e.wav", 9);
    fs::create_directory(fs::path(folder.Path()) / "f.mp3");
    fs::create_symlink(fs::path(folder.Path()) / "a.mp3", fs::path(folder.Path()) / "g.mp3");
    fs::create_symlink(fs::path(folder.Path()) / "gone", fs::path(folder.Path()) / "h.mp3");

    const Result<DirectoryListing> found = SearchDirectory(folder.Prefix() + "*.Mp3");
    ASSERT_TRUE(found) << found.message();
    const DirectoryListing& result = found.value();
    EXPECT_EQ(result.folder, folder.Prefix());
    struct Expected {
        const char* name;
        std::uint64_t size;
        bool isFolder;
    };
    const Expected expected[] = {
        {".hidden.mp3", 7, false}, {"a.mp3", 5, false}, {"B.MP3", 1234, false}, {"c.Mp3", 0, false},
        {"f.mp3", 0, true},        {"g.mp3", 5, false}, {"h.mp3", 0, false},
    };
    ASSERT_EQ(result.entries.size(), std::size(expected))
        << ::testing::PrintToString(Names(result));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(result.entries[i].name, expected[i].name);
        EXPECT_EQ(result.entries[i].size, expected[i].size) << expected[i].name;
        EXPECT_EQ(result.entries[i].isFolder, expected[i].isFolder) << expected[i].name;
    }
}

TEST(DirectorySearchTest, OrdersNamesWithoutRegardToCase)
{
    TempFolder folder;
    for (const char* name : {"b.mp3", "_x.mp3", "2016-12-01 08.00.00.mp3", "a.mp3", "C.mp3",
                             "A.mp3", "2016-05-17 14.05.09.mp3", "a.mp3.mp3"}) {
        folder.MakeFile(name);
    }
    const std::vector<std::string> expected = {"2016-05-17 14.05.09.mp3",
                                               "2016-12-01 08.00.00.mp3",
                                               "A.mp3",
                                               "a.mp3",
                                               "a.mp3.mp3",
                                               "b.mp3",
                                               "C.mp3",
                                               "_x.mp3"};
    const std::vector<std::string> names = Names(SearchDirectory(folder.Prefix() + "*.Mp3"));
    EXPECT_EQ(names, expected);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), NameLess));
}

TEST(DirectorySearchTest, FolderTextWithoutSlashIsANamePrefixInItsParent)
{
    TempFolder folder;
    folder.MakeFile("rec1.mp3");
    folder.MakeFile("Rec2.MP3");
    folder.MakeFile("other.mp3");
    fs::create_directory(fs::path(folder.Path()) / "rec");
    // A file inside the folder "rec" is not in the folder searched.
    std::ofstream(fs::path(folder.File("rec")) / "inside.mp3").put('x');

    const Result<DirectoryListing> result = SearchDirectory(folder.Path() + "/rec*.Mp3");
    ASSERT_TRUE(result) << result.message();
    EXPECT_EQ(result.value().folder, folder.Prefix());
    EXPECT_EQ(Names(result), (std::vector<std::string>{"rec1.mp3", "Rec2.MP3"}));
}

TEST(DirectorySearchTest, PatternWithoutFolderSearchesTheCurrentDirectory)
{
    TempFolder folder;
    folder.MakeFile("here.mp3", 3);
    const fs::path previous = fs::current_path();
    fs::current_path(folder.Path());
    const Result<DirectoryListing> result = SearchDirectory("*.Mp3");
    fs::current_path(previous);

    ASSERT_TRUE(result) << result.message();
    EXPECT_EQ(result.value().folder, "");
    EXPECT_EQ(Names(result), std::vector<std::string>{"here.mp3"});
}

TEST(DirectorySearchTest, MissingFolderGivesNoEntries)
{
    TempFolder folder;
    folder.MakeFile("file.mp3");
    for (const std::string& pattern :
         {folder.Prefix() + "missing/*.Mp3", folder.Prefix() + "file.mp3/*.Mp3"}) {
        const Result<DirectoryListing> result = SearchDirectory(pattern);
        ASSERT_FALSE(result) << pattern;
        EXPECT_EQ(result.code(), ErrorCode::NotFound) << pattern;
        EXPECT_FALSE(result.message().empty());
    }
}

} // namespace
} // namespace corvane::platform
