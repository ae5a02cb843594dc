#include "settings/Preferences.h"

#include "TestFiles.h"
#include "settings/TimeLimit.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace corvane::settings {
namespace {

struct StoredCase {
    const char* what;
    std::string contents; // "" with `missing`: no file at all
    bool missing;
    std::int32_t limit;
};

// Whatever the file holds, the time limit is one of the choices: the stored one, or the default.
TEST(PreferencesTest, TimeLimitIsTheStoredChoiceOrTheDefault)
{
    const std::string header = "# Corvane: preferences\n";
    const std::vector<StoredCase> cases = {
        {"missing", "", true, 300},
        {"empty", "", false, 300},
        {"no value", header, false, 300},
        {"15 minutes", header + "time-limit=900\n", false, 900},
        {"no limit", header + "time-limit=none\n", false, kNoTimeLimit},
        {"last line counts", header + "time-limit=900\ntime-limit=10800\n", false, 10800},
        {"no final line break", header + "time-limit=1800", false, 1800},
        {"beside others' keys", header + "voice-start=on\ntime-limit=3600\n", false, 3600},
        {"not a choice", header + "time-limit=299\n", false, 300},
        {"not a number", header + "time-limit=an hour\n", false, 300},
        {"zero is not none", header + "time-limit=0\n", false, 300},
        {"another program's file", "time-limit=900\n", false, 300},
        {"a damaged line", header + "time-limit=900\n\x01\x02garbage\n", false, 300},
        {"a line without a key", header + "=900\ntime-limit=900\n", false, 300},
        {"too large", header + "time-limit=900\n" + std::string(20000, '#'), false, 300},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder dir;
        const std::string path = dir.Path() + "/preferences";
        if (!c.missing) {
            test::WriteBytes(path, reinterpret_cast<const std::uint8_t*>(c.contents.data()),
                             c.contents.size());
        }
        Preferences preferences(path);
        preferences.Load();
        EXPECT_EQ(StoredTimeLimit(preferences), c.limit);
    }
}

TEST(PreferencesTest, SavingMakesTheFoldersAndKeepsOtherKeys)
{
    test::TempFolder dir;
    const std::string path = dir.Path() + "/config/corvane/preferences";
    {
        // A key of a later version, or of another part of the program, survives a save.
        Preferences preferences(path);
        ASSERT_TRUE(preferences.Save("voice-start", "on\nwith a line break").ok());
        ASSERT_TRUE(SaveTimeLimit(preferences, kNoTimeLimit).ok());
        ASSERT_TRUE(SaveTimeLimit(preferences, 10800).ok());
    }
    EXPECT_EQ(test::ReadText(path),
              "# Corvane: preferences\nvoice-start=on with a line break\ntime-limit=10800\n");
    Preferences next(path);
    next.Load();
    EXPECT_EQ(StoredTimeLimit(next), 10800);
    EXPECT_EQ(next.Value("voice-start"), "on with a line break");
    EXPECT_FALSE(next.Value("absent").has_value());
    EXPECT_FALSE(next.Save("not a key", "x").ok());
}

} // namespace
} // namespace corvane::settings
