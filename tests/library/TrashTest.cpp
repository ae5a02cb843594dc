#include "library/Trash.h"

#include "TestFiles.h"
#include "TestTime.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::library {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::ReadText;
using test::WriteBytes;

const platform::SystemTime kWhen = test::MakeTime(2016, 5, 17, 14, 5, 9);
constexpr const char* kInfoDate = "DeletionDate=2016-05-17T14:05:09\n";

std::string Info(const std::string& encodedPath)
{
    return "[Trash Info]\nPath=" + encodedPath + "\n" + kInfoDate;
}

// A storage folder and a home trash on one file system (the temporary folder's).
struct HomeFixture : ::testing::Test {
    std::string Folder() const { return temp.File("recordings"); }
    std::string Trash() const { return temp.File("data/Trash"); }
    void SetUp() override { fs::create_directory(Folder()); }

    test::TempFolder temp;
};

TEST_F(HomeFixture, FileGoesToTheHomeTrashWithItsDescription)
{
    // A name with blanks and a byte that is no UTF-8, as the list keeps it exactly.
    const std::string name = "2016-05-17 14.05.09 \xff.mp3";
    WriteBytes(Folder() + "/" + name, {1, 2, 3});
    const platform::Result<Removal> removed = MoveToTrash(Folder() + "/" + name, Trash(), kWhen);
    ASSERT_TRUE(removed) << removed.message();
    EXPECT_EQ(removed.value(), Removal::Trashed);
    EXPECT_FALSE(fs::exists(Folder() + "/" + name));
    EXPECT_EQ(ReadBytes(Trash() + "/files/" + name), (std::vector<std::uint8_t>{1, 2, 3}));
    // $XDG_DATA_HOME did not exist: made with the trash, the trash for the user alone.
    EXPECT_EQ(fs::status(Trash()).permissions(), fs::perms::owner_all);
    const std::string real = fs::canonical(Folder()).string();
    EXPECT_EQ(ReadText(Trash() + "/info/" + name + ".trashinfo"),
              Info(UrlEncodePath(real) + "/2016-05-17%2014.05.09%20%FF.mp3"));
}

TEST_F(HomeFixture, ANameAlreadyInTheTrashIsKeptAndTheNewFileTakesAFreeName)
{
    const std::string path = Folder() + "/a.mp3";
    WriteBytes(path, {'1'});
    ASSERT_TRUE(MoveToTrash(path, Trash(), kWhen));
    WriteBytes(path, {'2'});
    ASSERT_TRUE(MoveToTrash(path, Trash(), kWhen));
    // A file left in files/ without its description is not replaced either.
    WriteBytes(Trash() + "/files/a.3.mp3", {'x'});
    WriteBytes(path, {'3'});
    ASSERT_TRUE(MoveToTrash(path, Trash(), kWhen));

    EXPECT_EQ(ReadBytes(Trash() + "/files/a.mp3"), (std::vector<std::uint8_t>{'1'}));
    EXPECT_EQ(ReadBytes(Trash() + "/files/a.2.mp3"), (std::vector<std::uint8_t>{'2'}));
    EXPECT_EQ(ReadBytes(Trash() + "/files/a.3.mp3"), (std::vector<std::uint8_t>{'x'}));
    EXPECT_EQ(ReadBytes(Trash() + "/files/a.4.mp3"), (std::vector<std::uint8_t>{'3'}));
    EXPECT_FALSE(fs::exists(Trash() + "/info/a.3.mp3.trashinfo"));
    const std::string real = UrlEncodePath(fs::canonical(Folder()).string() + "/a.mp3");
    EXPECT_EQ(ReadText(Trash() + "/info/a.4.mp3.trashinfo"), Info(real));
}

TEST_F(HomeFixture, WhereTheTrashCannotBeMadeTheFileIsDeleted)
{
    // Something that is not a folder stands where the trash would be.
    fs::create_directories(temp.File("data"));
    WriteBytes(Trash(), {'t'});
    const std::string path = Folder() + "/a.mp3";
    WriteBytes(path, {1});
    const platform::Result<Removal> removed = MoveToTrash(path, Trash(), kWhen);
    ASSERT_TRUE(removed) << removed.message();
    EXPECT_EQ(removed.value(), Removal::Deleted);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(ReadBytes(Trash()), (std::vector<std::uint8_t>{'t'}));

    // No home trash at all: deleted as well.
    WriteBytes(path, {1});
    EXPECT_EQ(MoveToTrash(path, "", kWhen).value(), Removal::Deleted);
}

TEST_F(HomeFixture, FoldersAndMissingFilesAreLeftAlone)
{
    fs::create_directory(Folder() + "/b.mp3");
    const platform::Result<Removal> folder = MoveToTrash(Folder() + "/b.mp3", Trash(), kWhen);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.code(), platform::ErrorCode::NotRegularFile);
    EXPECT_TRUE(fs::is_directory(Folder() + "/b.mp3"));

    const platform::Result<Removal> missing = MoveToTrash(Folder() + "/c.mp3", Trash(), kWhen);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.code(), platform::ErrorCode::NotFound);
    EXPECT_FALSE(fs::exists(Trash() + "/files"));
}

TEST_F(HomeFixture, ASymbolicLinkIsTrashedAndNotWhatItPointsTo)
{
    const std::string target = temp.File("elsewhere.mp3");
    WriteBytes(target, {7});
    fs::create_symlink(target, Folder() + "/link.mp3");
    ASSERT_EQ(MoveToTrash(Folder() + "/link.mp3", Trash(), kWhen).value(), Removal::Trashed);
    EXPECT_TRUE(fs::is_symlink(Trash() + "/files/link.mp3"));
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{7}));
}

// A file system of its own (a tmpfs) mounted over a folder, so that files on it are not on the
// home trash's file system; unmounted when it goes.
class OtherFileSystem {
public:
    explicit OtherFileSystem(const std::string& folder) : folder_(folder)
    {
        fs::create_directory(folder);
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
        error_ = mounted_ ? "" : std::strerror(errno);
    }
    ~OtherFileSystem()
    {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    OtherFileSystem(const OtherFileSystem&) = delete;
    OtherFileSystem& operator=(const OtherFileSystem&) = delete;

    bool mounted_ = false;
    std::string error_;

private:
    std::string folder_;
};

struct VolumeFixture : HomeFixture {
    std::string Top() const { return temp.File("volume"); }
    std::string Uid() const { return std::to_string(::getuid()); }
    void SetUp() override
    {
        volume = std::make_unique<OtherFileSystem>(Top());
        if (!volume->mounted_) {
            GTEST_SKIP() << "a tmpfs cannot be mounted here: " << volume->error_;
        }
        fs::create_directories(Top() + "/rec");
        WriteBytes(Top() + "/rec/a b.mp3", {5});
    }

    std::unique_ptr<OtherFileSystem> volume;
};

TEST_F(VolumeFixture, FileOnAnotherFileSystemGoesToThatVolumesOwnTrash)
{
    const platform::Result<Removal> removed = MoveToTrash(Top() + "/rec/a b.mp3", Trash(), kWhen);
    ASSERT_TRUE(removed) << removed.message();
    EXPECT_EQ(removed.value(), Removal::Trashed);
    const std::string trash = Top() + "/.Trash-" + Uid();
    EXPECT_EQ(ReadBytes(trash + "/files/a b.mp3"), (std::vector<std::uint8_t>{5}));
    // The path is kept relative to the volume's top, which may be mounted elsewhere next time.
    EXPECT_EQ(ReadText(trash + "/info/a b.mp3.trashinfo"), Info("rec/a%20b.mp3"));
    EXPECT_FALSE(fs::exists(Trash()));
}

TEST_F(VolumeFixture, AnAdministratorsSharedTrashIsUsedWhenItIsSticky)
{
    fs::create_directory(Top() + "/.Trash");
    ::chmod((Top() + "/.Trash").c_str(), 01777);
    ASSERT_EQ(MoveToTrash(Top() + "/rec/a b.mp3", Trash(), kWhen).value(), Removal::Trashed);
    EXPECT_TRUE(fs::exists(Top() + "/.Trash/" + Uid() + "/files/a b.mp3"));
    EXPECT_FALSE(fs::exists(Top() + "/.Trash-" + Uid()));

    // Without the sticky bit it is no trash: the user's own one is made beside it.
    ::chmod((Top() + "/.Trash").c_str(), 0777);
    WriteBytes(Top() + "/rec/c.mp3", {6});
    ASSERT_EQ(MoveToTrash(Top() + "/rec/c.mp3", Trash(), kWhen).value(), Removal::Trashed);
    EXPECT_TRUE(fs::exists(Top() + "/.Trash-" + Uid() + "/files/c.mp3"));
}

TEST_F(VolumeFixture, WhereTheVolumeTakesNoTrashTheFileIsDeleted)
{
    WriteBytes(Top() + "/.Trash-" + Uid(), {'t'});
    const platform::Result<Removal> removed = MoveToTrash(Top() + "/rec/a b.mp3", Trash(), kWhen);
    ASSERT_TRUE(removed) << removed.message();
    EXPECT_EQ(removed.value(), Removal::Deleted);
    EXPECT_FALSE(fs::exists(Top() + "/rec/a b.mp3"));
    EXPECT_FALSE(fs::exists(Trash()));
}

TEST(UrlEncodePath, KeepsUnreservedCharactersAndSlashes)
{
    EXPECT_EQ(UrlEncodePath("/home/u/Corvane/2016-05-17 14.05.09.mp3"),
              "/home/u/Corvane/2016-05-17%2014.05.09.mp3");
    EXPECT_EQ(UrlEncodePath("a~b_c-d.e"), "a~b_c-d.e");
    EXPECT_EQ(UrlEncodePath("%#?&+\n"), "%25%23%3F%26%2B%0A");
    EXPECT_EQ(UrlEncodePath("\xc3\xa9"), "%C3%A9"); // é, byte by byte
}

TEST(HomeTrashFolder, FollowsXdgDataHomeWhenItIsAbsolute)
{
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const std::string saved = savedData != nullptr ? savedData : "";
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/data/u", 1);
    EXPECT_EQ(HomeTrashFolder(), "/data/u/Trash");
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ(HomeTrashFolder(), home + "/.local/share/Trash");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(HomeTrashFolder(), home + "/.local/share/Trash");
    if (savedData != nullptr) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    }
}

} // namespace
} // namespace corvane::library
