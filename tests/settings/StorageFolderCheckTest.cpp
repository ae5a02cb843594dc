#include "settings/StorageFolderCheck.h"

#include "TestFiles.h"
#include "system/Text.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace corvane::settings {
namespace {

namespace fs = std::filesystem;
using platform::ErrorCode;

// The folder as typed at Save, with "<home>" and "<root>" standing for the test's folders (the
// home is a folder of its own inside the root), and what Save makes of it.
struct Case {
    const char* name;
    std::string typed;
    std::optional<std::string> stored;               // none: refused
    std::optional<ErrorCode> refusal = std::nullopt; // its code, where the program branches on it
    const char* told = "";                           // a part of the refusal's message
};

TEST(StorageFolderCheckTest, SaveMakesTheFolderOrSaysWhyNot)
{
    test::TempFolder temp;
    const std::string root = temp.Path();
    const std::string home = temp.File("home");
    fs::create_directory(home);
    test::WriteBytes(temp.File("file"), {'x'});
    const std::string tooLong = "<root>/" + std::string(199 - root.size(), 'y'); // 200 units

    const Case cases[] = {
        {"home itself", "~", "<home>"},
        {"in the home", "~/Recordings/", "<home>/Recordings/"},
        {"a tilde inside a name is a name", "<root>/~x/", "<root>/~x/"},
        {"nested levels are all made", "<root>/a/b/c/", "<root>/a/b/c/"},
        {"without the separator", "<root>/plain", "<root>/plain"},
        {"an existing folder", "<root>/", "<root>/"},
        {"the current folder", "", ""},
        {"199 units fit", tooLong.substr(0, tooLong.size() - 1),
         tooLong.substr(0, tooLong.size() - 1)},
        {"200 units are too long", tooLong, std::nullopt, ErrorCode::Unsupported, "at most 199"},
        {"a tilde whose home is too long", "~/" + std::string(199, 'z'), std::nullopt,
         ErrorCode::Unsupported, "at most 199"},
        {"a file in the way", "<root>/file/sub/", std::nullopt, ErrorCode::NotRegularFile,
         "is a file, not a folder"},
        {"a file where the folder would be", "<root>/file", std::nullopt, ErrorCode::NotRegularFile,
         "is a file, not a folder"},
        // Not even root writes a new file there, or makes a folder.
        {"not writable", "/proc/self/", std::nullopt, std::nullopt, "cannot be written to"},
        {"cannot be made", "/proc/corvane-none/", std::nullopt, std::nullopt, "cannot be made"},
    };
    auto expand = [&](std::string text) {
        for (const auto& [from, to] :
             {std::pair{std::string("<root>"), root}, std::pair{std::string("<home>"), home}}) {
            if (text.starts_with(from)) {
                text = to + text.substr(from.size());
            }
        }
        return text;
    };
    for (const Case& c : cases) {
        const std::string typed = expand(c.typed);
        const platform::Result<std::u16string> prepared =
            PrepareStorageFolder(platform::Utf8ToUtf16(typed), home);
        if (c.stored) {
            ASSERT_TRUE(prepared) << c.name << ": " << prepared.message();
            const std::string stored = expand(*c.stored);
            EXPECT_EQ(platform::Utf16ToUtf8(prepared.value()), stored) << c.name;
            EXPECT_TRUE(stored.empty() || fs::is_directory(stored)) << c.name;
            // The check leaves nothing behind in the folder.
            EXPECT_FALSE(
                fs::exists(fs::path(stored.empty() ? "." : stored) / ".corvane-write-check"))
                << c.name;
        } else {
            ASSERT_FALSE(prepared) << c.name;
            if (c.refusal) {
                EXPECT_EQ(prepared.code(), *c.refusal) << c.name;
            }
            EXPECT_NE(prepared.message().find(c.told), std::string::npos)
                << c.name << ": " << prepared.message();
        }
    }
    // A refused folder made nothing; the file in the way is still a file.
    EXPECT_TRUE(fs::is_regular_file(temp.File("file")));
    EXPECT_FALSE(fs::exists(expand(tooLong)));
}

TEST(StorageFolderCheckTest, TildeWithoutAHomeIsRefused)
{
    const platform::Result<std::u16string> prepared = PrepareStorageFolder(u"~/x/", "");
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.code(), ErrorCode::NotFound);
}

} // namespace
} // namespace corvane::settings
