#include "settings/InputChoice.h"

#include "FileSizeLimit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>

namespace corvane::settings {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class InputChoiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/corvane-input-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    // The file where the program keeps it: <config>/corvane/input.
    std::string File() const { return root_ + "/config/corvane/input"; }
    std::size_t FilesIn(const std::string& folder) const
    {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    std::string root_;
};

// What Save writes, Load reads back, the folders made on the way; the default input and a
// description with a line break (kept on one line) included.
TEST_F(InputChoiceTest, SaveAndLoadRoundTrip)
{
    const InputChoice cases[] = {
        {"alsa_input.usb-Headset-00.mono-fallback", "USB Headset Mono"},
        {"sink.monitor", "Monitor of\nBuilt-in Audio"},
        {"", ""},
    };
    for (const InputChoice& choice : cases) {
        SCOPED_TRACE(choice.name);
        const platform::Result<> saved = SaveInputChoice(File(), choice);
        ASSERT_TRUE(saved) << saved.message();
        InputChoice expected = choice;
        std::replace(expected.description.begin(), expected.description.end(), '\n', ' ');
        EXPECT_EQ(LoadInputChoice(File()), expected);
        EXPECT_EQ(FilesIn(root_ + "/config/corvane"), 1u); // no temporary file left
    }
}

// A file that is missing, empty, unreadable or damaged means the default input.
TEST_F(InputChoiceTest, MissingEmptyUnreadableOrDamagedFileMeansDefault)
{
    ASSERT_TRUE(SaveInputChoice(File(), {"mic", "Microphone"}));
    const std::string good = ReadAll(File());
    const struct {
        const char* what;
        std::optional<std::string> contents; // nothing: a folder in the file's place
    } cases[] = {
        {"empty", std::string()},
        {"garbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"no header", "source=mic\ndescription=Microphone\n"},
        {"header only", good.substr(0, good.find('\n') + 1)},
        {"control character", good + "source=mi\x01"
                                     "c\n"},
        {"cut in the header", good.substr(0, 10)},
        {"too long", good + std::string(9000, 'x')},
        {"a folder", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(File());
        if (c.contents) {
            std::ofstream(File(), std::ios::binary) << *c.contents;
        } else {
            fs::create_directory(File());
        }
        EXPECT_TRUE(LoadInputChoice(File()).IsDefault());
    }
    fs::remove_all(File());
    EXPECT_TRUE(LoadInputChoice(File()).IsDefault()); // missing
}

// A Save that cannot write leaves the old file whole and says why.
TEST_F(InputChoiceTest, FailedSaveKeepsTheOldFile)
{
    ASSERT_TRUE(SaveInputChoice(File(), {"mic", "Microphone"}));
    const std::string old = ReadAll(File());
    {
        test::FileSizeLimit full(16); // a full disk, as the writer sees it
        ASSERT_TRUE(full.Ok());
        const platform::Result<> saved = SaveInputChoice(File(), {"headset", "USB Headset"});
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.code(), platform::ErrorCode::WriteFailed);
        EXPECT_FALSE(saved.message().empty());
    }
    EXPECT_EQ(ReadAll(File()), old);
    EXPECT_EQ(FilesIn(root_ + "/config/corvane"), 1u);

    // A file where the configuration folder should be: nothing can be made below it.
    std::ofstream(root_ + "/blocked") << "x";
    const platform::Result<> blocked =
        SaveInputChoice(root_ + "/blocked/corvane/input", {"mic", "Microphone"});
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.code(), platform::ErrorCode::NotFound);
}

// XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
TEST_F(InputChoiceTest, PathFollowsTheXdgConventions)
{
    const char* oldHome = std::getenv("HOME");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string home = oldHome ? oldHome : "";
    const std::optional<std::string> config =
        oldConfig ? std::optional<std::string>(oldConfig) : std::nullopt;
    ::setenv("HOME", "/home/someone", 1);
    const struct {
        const char* config; // nullptr: unset
        const char* expected;
    } cases[] = {
        {"/xdg/config", "/xdg/config/corvane/input"},
        {"/xdg/config/", "/xdg/config/corvane/input"},
        {"relative/config", "/home/someone/.config/corvane/input"},
        {"", "/home/someone/.config/corvane/input"},
        {nullptr, "/home/someone/.config/corvane/input"},
    };
    for (const auto& c : cases) {
        if (c.config) {
            ::setenv("XDG_CONFIG_HOME", c.config, 1);
        } else {
            ::unsetenv("XDG_CONFIG_HOME");
        }
        EXPECT_EQ(DefaultInputChoicePath(), c.expected) << (c.config ? c.config : "(unset)");
    }
    ::setenv("HOME", home.c_str(), 1);
    if (config) {
        ::setenv("XDG_CONFIG_HOME", config->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

} // namespace
} // namespace corvane::settings
