#include "settings/VoiceChoice.h"

#include "TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace corvane::settings {
namespace {

namespace fs = std::filesystem;
constexpr char kHeader[] = "# Corvane: voice start and background noise\n";

// What each file gives: the defaults for anything not the program's, and the options it holds
// otherwise, an unknown value counting as off.
TEST(VoiceChoiceTest, LoadGivesTheStoredOptionsOrTheDefaults)
{
    struct Case {
        const char* name;
        std::optional<std::string> contents; // nothing: no file
        VoiceChoice expected;
    };
    const std::vector<Case> cases = {
        {"no file", std::nullopt, {}},
        {"empty", "", {}},
        {"all on",
         std::string(kHeader) + "start-on-speech=1\npause-after-silence=1\nreduce-noise=1\n",
         {true, true, true}},
        {"some",
         std::string(kHeader) + "reduce-noise=1\nstart-on-speech=0\n",
         {false, false, true}},
        {"unknown value",
         std::string(kHeader) + "start-on-speech=yes\nreduce-noise=1",
         {false, false, true}},
        {"another header", "# Corvane: the sound input to record from\nreduce-noise=1\n", {}},
        {"not text", std::string(kHeader) + "reduce-noise=1\n\x01\n", {}},
        {"too large", std::string(kHeader) + "reduce-noise=1\n" + std::string(9000, '#'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder folder;
        const std::string path = folder.File("voice");
        if (c.contents) {
            test::WriteBytes(path,
                             std::vector<std::uint8_t>(c.contents->begin(), c.contents->end()));
        }
        EXPECT_EQ(LoadVoiceChoice(path), c.expected);
    }
}

// Saved, the options come back as they were, in a file made with its folders; a folder that
// cannot be made is an error, and no file is left.
TEST(VoiceChoiceTest, SaveMakesTheFolderAndReadsBack)
{
    test::TempFolder folder;
    const std::string path = folder.File("config/corvane/voice");
    for (const VoiceChoice choice :
         {VoiceChoice{true, false, true}, VoiceChoice{false, true, false}}) {
        ASSERT_TRUE(SaveVoiceChoice(path, choice));
        EXPECT_EQ(LoadVoiceChoice(path), choice);
    }
    test::WriteBytes(folder.File("file"), {});
    const std::string blocked = folder.File("file/corvane/voice");
    EXPECT_FALSE(SaveVoiceChoice(blocked, {true, true, true}));
    EXPECT_FALSE(fs::exists(blocked));
}

} // namespace
} // namespace corvane::settings
