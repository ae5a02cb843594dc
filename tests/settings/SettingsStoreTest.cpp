#include "settings/SettingsStore.h"

#include "FileSizeLimit.h"
#include "TestFiles.h"
#include "system/Text.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace corvane::settings {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::ReadBytes;
using test::WriteBytes;

Bytes ImageOf(const SettingsRecord& record)
{
    Bytes image(sizeof record);
    std::memcpy(image.data(), &record, sizeof record);
    return image;
}

Bytes Utf16Le(std::u16string_view text)
{
    Bytes bytes;
    for (char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

// A whole file as another writer would lay it out, byte by byte, independent of the record type.
Bytes FileBytes(std::int32_t bitrate, std::u16string_view folder)
{
    const auto value = static_cast<std::uint32_t>(bitrate);
    Bytes bytes{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    const Bytes text = Utf16Le(folder);
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.resize(404, 0);
    return bytes;
}

std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Each test gets a private root folder, made the working folder so that relative storage
// folders read from short files land inside it.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousCwd_ = fs::current_path();
        fs::current_path(root_.Path());
    }

    void TearDown() override { fs::current_path(previousCwd_); }

    std::string Root(const std::string& tail = {}) const { return root_.File(tail); }
    std::string Folder() const { return Root("Corvane/"); }
    std::string File() const { return Folder() + "Settings.dat"; }
    std::u16string Root16(const std::string& tail) const
    {
        return platform::Utf8ToUtf16(Root(tail));
    }

    // Saves a record with these values through a store of its own, as an earlier run would.
    Bytes SaveEarlier(std::int32_t bitrate, const std::string& storageTail)
    {
        SettingsRecord record;
        SettingsStore store(Folder(), record);
        store.LoadSettings();
        record.bitrateKbps = bitrate;
        record.SetStorageFolder(Root16(storageTail));
        EXPECT_TRUE(store.SaveSettings().ok());
        return ImageOf(record);
    }

    test::TempFolder root_;
    fs::path previousCwd_;
};

TEST_F(SettingsStoreTest, FirstStartTakesDefaultsAndWritesNothing)
{
    for (int start = 0; start < 2; ++start) {
        SettingsRecord record;
        SettingsStore store(Folder(), record);
        store.LoadSettings();
        EXPECT_EQ(record.bitrateKbps, 32);
        EXPECT_EQ(record.StorageFolderUtf8(), Folder());
        EXPECT_TRUE(fs::is_directory(Folder()));
        EXPECT_TRUE(Entries(Folder()).empty());
    }
}

TEST_F(SettingsStoreTest, SettingsFolderGetsItsSeparator)
{
    SettingsRecord record;
    SettingsStore store(Root("Corvane"), record);
    EXPECT_EQ(store.SettingsFolder(), Folder());
    EXPECT_EQ(store.SettingsFilePath(), File());
}

TEST_F(SettingsStoreTest, SavedDefaultsBeginWithTheBitrateAndTheFolder)
{
    SettingsRecord record;
    SettingsStore store(Folder(), record);
    store.LoadSettings();
    EXPECT_TRUE(store.SaveSettings());

    const Bytes file = ReadBytes(File());
    ASSERT_EQ(file.size(), 404u);
    Bytes expected{0x20, 0x00, 0x00, 0x00, '/', 0x00};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin()));
    expected = FileBytes(32, platform::Utf8ToUtf16(Folder()));
    EXPECT_EQ(file, expected);
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"Settings.dat"});
}

TEST_F(SettingsStoreTest, RoundTripKeepsValuesAndRemainsAndMovesOnlyTheStorageFolder)
{
    SettingsRecord record;
    SettingsStore store(Folder(), record);
    store.LoadSettings();
    record.bitrateKbps = 128;
    record.SetStorageFolder(Root16("a-much-longer-folder-name-than-the-next/"));
    record.SetStorageFolder(Root16("short/"));
    ASSERT_TRUE(store.SaveSettings().ok());

    EXPECT_EQ(ReadBytes(File()), ImageOf(record)); // remains behind the terminator included
    EXPECT_TRUE(fs::is_directory(Root("short")));
    EXPECT_FALSE(fs::exists(Root("short/Settings.dat")));

    SettingsRecord next;
    SettingsStore nextStart(Folder(), next);
    nextStart.LoadSettings();
    EXPECT_EQ(next.bitrateKbps, 128);
    EXPECT_EQ(next.StorageFolderUtf8(), Root("short/"));
    EXPECT_EQ(ImageOf(next), ImageOf(record));
}

TEST_F(SettingsStoreTest, LoadTakesTheFileAsItStands)
{
    const Bytes noTerminator = [] {
        Bytes bytes = FileBytes(56, u"");
        for (std::size_t i = 4; i < bytes.size(); i += 2) {
            bytes[i] = 'A';
        }
        return bytes;
    }();
    const Bytes longer = [] {
        Bytes bytes = FileBytes(192, u"long/");
        bytes.insert(bytes.end(), 50, 0xFF);
        return bytes;
    }();
    struct Case {
        const char* name;
        Bytes file;
        std::int32_t bitrate;
        std::u16string folder;
    };
    const Case cases[] = {
        {"bitrate outside the list", FileBytes(100, u"hundred/"), 100, u"hundred/"},
        {"negative bitrate", FileBytes(-5, u"minus/"), -5, u"minus/"},
        {"ten bytes with the terminator", {0x80, 0, 0, 0, 'a', 0, 'b', 0, 0, 0}, 128, u"ab"},
        {"longer than the record", longer, 192, u"long/"},
        {"no terminator", noTerminator, 56, std::u16string(199, u'A')},
    };
    fs::create_directory(Folder());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(File(), c.file);
        SettingsRecord record;
        record.bitrateKbps = 777; // whatever the record held, the file decides
        SettingsStore store(Folder(), record);
        store.LoadSettings();
        EXPECT_EQ(record.bitrateKbps, c.bitrate);
        EXPECT_EQ(record.StorageFolder(), c.folder);
        if (c.file.size() < 404) {
            Bytes padded = c.file;
            padded.resize(404, 0);
            EXPECT_EQ(ImageOf(record), padded); // the rest of the record stays zero
        }
        EXPECT_EQ(ReadBytes(File()), c.file); // loading never writes
    }
    EXPECT_TRUE(fs::is_directory(Root("hundred")));
    EXPECT_TRUE(fs::is_directory(Root("ab")));
}

// A file cut short (a full disk, a crash during another program's write) keeps what it holds
// whole; a field it cuts takes its default rather than a text that names another folder.
TEST_F(SettingsStoreTest, ShortFileGivesTheDefaultsOfWhatItCuts)
{
    const std::u16string shortFolder = Root16("rec/"); // ends well within 100 bytes
    const std::u16string longFolder = Root16(std::string(60, 'x') + "/");
    ASSERT_LT(4 + 2 * (shortFolder.size() + 1), 100u);
    ASSERT_GT(4 + 2 * longFolder.size(), 100u);
    const auto cut = [](Bytes bytes, std::size_t size) {
        bytes.resize(size);
        return bytes;
    };
    struct Case {
        std::size_t size;
        const std::u16string* savedFolder;
        std::int32_t bitrate;
        bool folderKept; // otherwise the default, the settings folder
    };
    for (const Case& c : {Case{0, &shortFolder, 32, false}, Case{3, &shortFolder, 32, false},
                          Case{4, &shortFolder, 128, false}, Case{5, &shortFolder, 128, false},
                          Case{100, &shortFolder, 128, true}, Case{100, &longFolder, 128, false},
                          Case{403, &shortFolder, 128, true}, Case{403, &longFolder, 128, true}}) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, folder of " +
                     std::to_string(c.savedFolder->size()) + " units");
        const Bytes file = cut(FileBytes(128, *c.savedFolder), c.size);
        fs::create_directories(Folder());
        WriteBytes(File(), file);
        SettingsRecord record;
        SettingsStore store(Folder(), record);
        store.LoadSettings();
        EXPECT_EQ(record.bitrateKbps, c.bitrate);
        EXPECT_EQ(record.StorageFolderUtf8(),
                  c.folderKept ? platform::Utf16ToUtf8(*c.savedFolder) : Folder());
        EXPECT_EQ(ReadBytes(File()), file); // not rewritten until the user saves
    }
}

TEST_F(SettingsStoreTest, UnreadableFileGivesDefaults)
{
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        bool needsUnprivileged;
    };
    const Case cases[] = {
        {"a folder of that name", [](const std::string& p) { fs::create_directory(p); }, false},
        {"a pipe of that name",
         [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
        {"no read access",
         [](const std::string& p) {
             WriteBytes(p, FileBytes(128, u"x/"));
             fs::permissions(p, fs::perms::none);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsUnprivileged && ::geteuid() == 0) {
            continue; // root reads any file
        }
        fs::remove_all(Folder());
        fs::create_directory(Folder());
        c.make(File());
        SettingsRecord record;
        SettingsStore store(Folder(), record);
        store.LoadSettings();
        EXPECT_EQ(record.bitrateKbps, 32);
        EXPECT_EQ(record.StorageFolderUtf8(), Folder());
        EXPECT_TRUE(fs::exists(fs::symlink_status(File())));
    }
}

TEST_F(SettingsStoreTest, StorageFolderIsCreatedOnlyWhenItsParentExists)
{
    struct Case {
        const char* name;
        bool throughSave;
    };
    for (const Case c : {Case{"at start", false}, Case{"at save", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(Folder());
        fs::remove_all(Root("present"));
        for (const char* tail : {"present/", "missing/rec/"}) {
            SettingsRecord record;
            SettingsStore store(Folder(), record);
            if (c.throughSave) {
                store.LoadSettings();
                record.SetStorageFolder(Root16(tail));
                EXPECT_TRUE(store.SaveSettings().ok());
            } else {
                fs::create_directory(Folder());
                WriteBytes(File(), FileBytes(32, Root16(tail)));
                store.LoadSettings();
            }
        }
        EXPECT_TRUE(fs::is_directory(Root("present")));
        EXPECT_FALSE(fs::exists(Root("missing")));
    }
}

TEST_F(SettingsStoreTest, SaveIntoRemovedSettingsFolderReportsAndKeepsValues)
{
    SettingsRecord record;
    SettingsStore store(Folder(), record);
    store.LoadSettings();
    fs::remove_all(Folder());
    record.bitrateKbps = 160;
    record.SetStorageFolder(Root16("elsewhere/"));
    const Bytes image = ImageOf(record);

    const platform::Result<> result = store.SaveSettings();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.code(), platform::ErrorCode::NotFound);
    EXPECT_EQ(result.message(), "No such file or directory");
    EXPECT_EQ(ImageOf(record), image);
    EXPECT_FALSE(fs::exists(Folder()));
    EXPECT_TRUE(fs::is_directory(Root("elsewhere"))); // the storage folder is made all the same
}

TEST_F(SettingsStoreTest, SaveThatCannotWriteLeavesTheOldFileWhole)
{
    const Bytes old = SaveEarlier(64, "old/");
    SettingsRecord record;
    SettingsStore store(Folder(), record);
    store.LoadSettings();
    record.bitrateKbps = 128;
    record.SetStorageFolder(Root16("new/"));

    platform::Result<> result;
    {
        test::FileSizeLimit limit(100);
        result = store.SaveSettings();
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.code(), platform::ErrorCode::WriteFailed);
    EXPECT_EQ(result.message(), "File too large");
    EXPECT_EQ(ReadBytes(File()), old);
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"Settings.dat"}); // no temporary left
    EXPECT_EQ(record.bitrateKbps, 128);
    EXPECT_TRUE(fs::is_directory(Root("new")));
}

TEST_F(SettingsStoreTest, ReadOnlySettingsFileIsNotReplaced)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write any file";
    }
    const Bytes old = SaveEarlier(64, "old/");
    fs::permissions(File(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    SettingsRecord record;
    SettingsStore store(Folder(), record);
    store.LoadSettings();
    record.bitrateKbps = 128;
    const platform::Result<> result = store.SaveSettings();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.code(), platform::ErrorCode::AccessDenied);
    EXPECT_EQ(ReadBytes(File()), old);
}

TEST_F(SettingsStoreTest, SaveKilledBeforeReplacingLeavesTheOldRecord)
{
    const Bytes old = SaveEarlier(64, "old/");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SettingsRecord record;
        SettingsStore store(Folder(), record);
        store.LoadSettings();
        record.bitrateKbps = 320;
        record.SetStorageFolder(Root16("new/"));
        store.SetBeforeReplaceHook([] { ::raise(SIGKILL); });
        (void)store.SaveSettings();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    EXPECT_EQ(ReadBytes(File()), old);
    EXPECT_EQ(Entries(Folder()).size(), 2u); // the killed save's whole new file, never renamed
    SettingsRecord record;
    SettingsStore store(Folder(), record);
    store.LoadSettings();
    EXPECT_EQ(ImageOf(record), old);

    // The leftover disturbs neither loading nor the next save.
    record.bitrateKbps = 96;
    ASSERT_TRUE(store.SaveSettings().ok());
    SettingsRecord next;
    SettingsStore nextStart(Folder(), next);
    nextStart.LoadSettings();
    EXPECT_EQ(next.bitrateKbps, 96);
}

TEST_F(SettingsStoreTest, SaveKilledAtAnyMomentLeavesOneWholeRecord)
{
    SettingsRecord a;
    a.bitrateKbps = 64;
    a.SetStorageFolder(Root16("first-folder-with-a-longer-name/"));
    SettingsRecord b;
    b.bitrateKbps = 256;
    b.SetStorageFolder(Root16("second/"));
    SettingsRecord record = a;
    SettingsStore(Folder(), record).LoadSettings();
    record = a;
    ASSERT_TRUE(SettingsStore(Folder(), record).SaveSettings().ok());

    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            SettingsRecord own;
            SettingsStore store(Folder(), own);
            (void)!::write(ready[1], "x", 1);
            for (int i = 0; i < 5000; ++i) {
                own = (i % 2 == 0) ? b : a;
                (void)store.SaveSettings();
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char started = 0;
        EXPECT_EQ(::read(ready[0], &started, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(200 + round * 700));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const Bytes file = ReadBytes(File());
        EXPECT_TRUE(file == ImageOf(a) || file == ImageOf(b));
        SettingsRecord loaded;
        SettingsStore(Folder(), loaded).LoadSettings();
        EXPECT_TRUE(ImageOf(loaded) == ImageOf(a) || ImageOf(loaded) == ImageOf(b));
    }
}

TEST(DefaultSettingsFolderTest, ComesFromHomeOrThePasswdEntry)
{
    const char* saved = std::getenv("HOME");
    const std::string savedHome = saved ? saved : "";
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    std::string passwdHome = entry->pw_dir;
    while (!passwdHome.empty() && passwdHome.back() == '/') {
        passwdHome.pop_back();
    }

    struct Case {
        const char* home; // nullptr: unset
        std::string expected;
    };
    const Case cases[] = {
        {"/home/ann", "/home/ann/Corvane/"},
        {"/home/ann/", "/home/ann/Corvane/"},
        {"/", "/Corvane/"},
        {"", passwdHome + "/Corvane/"},
        {nullptr, passwdHome + "/Corvane/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home ? c.home : "(unset)");
        if (c.home) {
            ::setenv("HOME", c.home, 1);
        } else {
            ::unsetenv("HOME");
        }
        EXPECT_EQ(DefaultSettingsFolder(), c.expected);
    }
    if (saved) {
        ::setenv("HOME", savedHome.c_str(), 1);
    } else {
        ::unsetenv("HOME");
    }
}

} // namespace
} // namespace corvane::settings
