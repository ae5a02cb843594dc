#include "sound/pulse/PulseInputList.h"

#include "TestSoundServer.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace corvane::platform {
namespace {

using namespace std::chrono_literals;

// Polls (bounded) until the list holds an input called `name` (or, with `present` false, until
// it holds none); how long it took, or nothing.
std::optional<std::chrono::milliseconds> WaitForInput(const InputList& list,
                                                      const std::string& name, bool present)
{
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 0; attempt < 500; ++attempt) {
        const auto inputs = list.Inputs();
        const bool found = std::any_of(inputs.begin(), inputs.end(),
                                       [&](const SoundInput& input) { return input.name == name; });
        if (found == present) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// Every source by the server's description, the microphones before the monitors of the outputs;
// an output added or removed shows in the list at once; a server that dies empties it, and the
// next Follow finds a new one.
TEST(PulseInputListTest, ListsSourcesApartFromMonitorsAndFollowsTheServer)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    ASSERT_TRUE(server.LoadModule("module-sine-source",
                                  {"source_name=desk_mic", "frequency=440",
                                   "source_properties=\"device.description='Desk Microphone'\""}));
    PulseInputList list;
    list.Follow();
    ASSERT_TRUE(list.IsFollowing());
    ASSERT_TRUE(WaitForInput(list, "desk_mic", true));
    std::vector<SoundInput> inputs = list.Inputs();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0], (SoundInput{"desk_mic", "Desk Microphone", false}));
    EXPECT_EQ(inputs[1].name, std::string(test::TestSoundServer::kSinkName) + ".monitor");
    EXPECT_TRUE(inputs[1].monitor);
    EXPECT_NE(inputs[1].description.find("Monitor of"), std::string::npos) << inputs[1].description;

    EXPECT_EQ(list.DefaultName(), std::string(test::TestSoundServer::kSinkName) + ".monitor");
    ASSERT_TRUE(server.Pactl({"set-default-source", "desk_mic"}));
    for (int attempt = 0; attempt < 300 && list.DefaultName() != "desk_mic"; ++attempt) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(list.DefaultName(), "desk_mic"); // a new default is followed too

    const std::uint64_t before = list.Revision();
    const auto loading = std::chrono::steady_clock::now();
    const std::optional<int> module = server.LoadNullSink("headset", "USB Headset");
    ASSERT_TRUE(module);
    const auto shown = WaitForInput(list, "headset.monitor", true);
    ASSERT_TRUE(shown);
    std::printf("an added output shows %lld ms after pactl began loading it\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - loading)
                                           .count()));
    EXPECT_GT(list.Revision(), before);
    inputs = list.Inputs();
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0].name, "desk_mic"); // the microphones stay first
    EXPECT_EQ(inputs[2], (SoundInput{"headset.monitor", "Monitor of USB Headset", true}));

    ASSERT_TRUE(server.UnloadModule(*module));
    EXPECT_TRUE(WaitForInput(list, "headset.monitor", false));
    EXPECT_EQ(list.Inputs().size(), 2u);

    server.Kill();
    EXPECT_TRUE(WaitForInput(list, "desk_mic", false));
    EXPECT_TRUE(list.Inputs().empty());
    ASSERT_TRUE(server.Start()) << server.Error();
    list.Follow();
    EXPECT_TRUE(
        WaitForInput(list, test::TestSoundServer::kSinkName + std::string(".monitor"), true));
}

// Without a server the list is empty and Follow does not hang.
TEST(PulseInputListTest, EmptyWithoutServer)
{
    test::TestSoundServer server(false);
    PulseInputList list;
    list.Follow();
    EXPECT_FALSE(list.IsFollowing());
    EXPECT_TRUE(list.Inputs().empty());
}

} // namespace
} // namespace corvane::platform
