// The atomic replacement of a whole file, and the removal of what a killed one leaves.
#include "system/FileReplace.h"

#include "TestFiles.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::platform {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(FileReplaceTest, NamesOfTheNewFileAreOursAlone)
{
    struct Case {
        const char* name;
        bool ours;
    };
    const Case cases[] = {
        {"a.mp3.corvane-Ab12xZ.tmp", true},
        {"a.mp3.corvane-4242-7.tmp", true},
        {"a.mp3.corvane-.tmp", false},
        {"a.mp3.corvane-ab/c.tmp", false},
        {"a.mp3.corvane-abc.tmp.bak", false},
        {"a.mp3.Ab12xZ", false},
        {"a.mp3.backup", false},
        {"b.mp3.corvane-Ab12xZ.tmp", false},
        {"a.mp3corvane-Ab12xZ.tmp", false},
        {"a.mp3.corvane-Ab 12.tmp", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsReplacementName(c.name, "a.mp3"), c.ours) << c.name;
    }
}

// A kill before the rename leaves the complete new file under its own name; the next start of the
// program removes it, and nothing that only looks like it.
TEST(FileReplaceTest, WhatAKilledReplaceLeftGoesAtTheNextStartAndNothingElse)
{
    const test::TempFolder folder;
    const std::string path = folder.File("2016-05-17 14.05.09.mp3");
    test::WriteBytes(path, std::vector<std::uint8_t>(100, 1));
    const std::vector<std::byte> contents(200, std::byte{2});
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        (void)ReplaceFile(path, contents, [] { ::raise(SIGKILL); });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::set<std::string> left = Names(folder.Path());
    left.erase("2016-05-17 14.05.09.mp3");
    ASSERT_EQ(left.size(), 1u);
    const std::string leftover = *left.begin();
    EXPECT_TRUE(IsReplacementName(leftover, "2016-05-17 14.05.09.mp3")) << leftover;
    EXPECT_EQ(fs::file_size(folder.File(leftover)), 200u);

    // Beside it: files of the user's and entries of our form that are not ours to remove.
    const std::vector<std::string> kept{"2016-05-17 14.05.09.mp3.backup",
                                        "2016-05-17 14.05.09.mp3.corvane-abc.tmp.bak",
                                        "notes.txt.corvane-Ab12xZ.tmp", "b.mp3.corvane-.tmp"};
    for (const std::string& name : kept) {
        test::WriteBytes(folder.File(name), {1, 2, 3});
    }
    fs::create_directory(folder.File("c.mp3.corvane-Folder.tmp"));
    fs::create_symlink(path, folder.File("d.mp3.corvane-Link12.tmp"));
    // Being written by another program that runs now: changed after this start.
    const std::string busy = folder.File("e.mp3.corvane-Busy12.tmp");
    test::WriteBytes(busy, {1});
    fs::last_write_time(busy, fs::file_time_type::clock::now() + std::chrono::hours(1));
    const std::set<std::string> before = Names(folder.Path());

    // This process made it after its own start: it is not the leftover of an earlier one.
    EXPECT_EQ(RemoveLeftoverReplacements(folder.Prefix(), ".mp3", ProcessStartSeconds()), 0u);
    EXPECT_EQ(Names(folder.Path()), before);
    // The next start, a minute later.
    const std::int64_t nextStart = static_cast<std::int64_t>(std::time(nullptr)) + 60;
    EXPECT_EQ(RemoveLeftoverReplacements(folder.Prefix(), ".MP3", nextStart), 1u);
    std::set<std::string> after = before;
    after.erase(leftover);
    EXPECT_EQ(Names(folder.Path()), after);
    EXPECT_EQ(test::ReadBytes(path), std::vector<std::uint8_t>(100, 1));
    EXPECT_EQ(RemoveLeftoverReplacements(folder.File("missing/"), ".mp3", nextStart), 0u);
}

} // namespace
} // namespace corvane::platform
