#include "settings/SettingsRecord.h"

#include "TestFiles.h"
#include "system/Text.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace corvane::settings {
namespace {

TEST(SettingsRecordTest, StorageFolderPathFollowsTheFileSystem)
{
    const test::TempFolder base;
    std::filesystem::create_directories(base.File("rec"));
    const std::string& dir = base.Path();
    struct Case {
        std::string text;
        std::string path;
    };
    const Case cases[] = {
        {"", "./"},                         // the current folder
        {dir + "/rec", dir + "/rec/"},      // a folder typed without its "/"
        {dir + "/rec/", dir + "/rec/"},     // as typed
        {dir + "/recent", dir + "/recent"}, // no such folder: a name prefix
    };
    for (const Case& c : cases) {
        SettingsRecord record;
        record.SetStorageFolder(platform::Utf8ToUtf16(c.text));
        EXPECT_EQ(record.StorageFolderPath(), c.path) << c.text;
    }
}

TEST(SettingsRecordTest, SetStorageFolderCutsAt199UnitsAndKeepsRemains)
{
    SettingsRecord record;
    record.SetStorageFolder(std::u16string(250, u'a'));
    EXPECT_EQ(record.StorageFolder(), std::u16string(199, u'a'));
    EXPECT_EQ(record.storageFolder[199], u'\0');

    record.SetStorageFolder(u"/b/");
    EXPECT_EQ(record.StorageFolder(), u"/b/");
    EXPECT_EQ(record.storageFolder[3], u'\0');
    EXPECT_EQ(record.storageFolder[4], u'a'); // remains of the longer path, not significant
}

TEST(SettingsRecordTest, CutNeverSplitsASurrogatePair)
{
    // 198 units and a pair: the pair would straddle the cut, so it goes whole.
    SettingsRecord record;
    record.SetStorageFolder(std::u16string(198, u'x') + u"\U0001F3A4");
    EXPECT_EQ(record.StorageFolder(), std::u16string(198, u'x'));

    record.SetStorageFolder(std::u16string(197, u'x') + u"\U0001F3A4");
    EXPECT_EQ(record.StorageFolder(), std::u16string(197, u'x') + u"\U0001F3A4");
}

TEST(SettingsRecordTest, FolderWithoutTerminatorReadsAs199Units)
{
    SettingsRecord record;
    record.storageFolder.fill(u'z');
    EXPECT_EQ(record.StorageFolder(), std::u16string(199, u'z'));
}

TEST(SettingsRecordTest, Utf8FolderIsLossless)
{
    SettingsRecord record;
    record.SetStorageFolder(u"/home/zoë/Запись/\U0001F3A4/");
    EXPECT_EQ(record.StorageFolderUtf8(),
              "/home/zo\xC3\xAB/\xD0\x97\xD0\xB0\xD0\xBF\xD0\xB8\xD1\x81"
              "\xD1\x8C/\xF0\x9F\x8E\xA4/");
}

} // namespace
} // namespace corvane::settings
