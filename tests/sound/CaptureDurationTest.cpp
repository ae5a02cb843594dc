// A minute of capture against the wall clock, through both backends, from a source at another
// rate (48,000 Hz) than the one asked for, which the sound server resamples.
#include "CaptureListener.h"
#include "TestSoundServer.h"
#include "sound/alsa/AlsaCaptureDevice.h"
#include "sound/pulse/PulseCaptureDevice.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <thread>

namespace corvane::platform {
namespace {

using namespace std::chrono_literals;
using Seconds = std::chrono::duration<double>;

struct Backend {
    const char* name;
    std::function<std::unique_ptr<CaptureDevice>()> make;
};

// Test names and failures show the backend, not the object's bytes.
void PrintTo(const Backend& backend, std::ostream* os)
{
    *os << backend.name;
}

class CaptureDurationTest : public testing::TestWithParam<Backend> {};

TEST_P(CaptureDurationTest, MinuteOfSoundMatchesTheWallClock)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    ASSERT_TRUE(server.LoadNullSink("studio_48k", "Studio 48 kHz", 48000));
    ASSERT_TRUE(server.Pactl({"set-default-source", "studio_48k.monitor"}));

    std::unique_ptr<CaptureDevice> device = GetParam().make();
    test::CaptureListener listener;
    {
        const Result<> begun = listener.Begin(*device);
        ASSERT_TRUE(begun) << begun.message();
    }
    const auto started = listener.BeginTime();
    std::this_thread::sleep_until(started + 60s);
    ASSERT_TRUE(device->Stop());
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_TRUE(device->Close());

    std::lock_guard lock(listener.mutex);
    const auto log = listener.Log();
    std::vector<std::chrono::steady_clock::time_point> full;
    for (const auto& message : log) {
        if (message.message == CaptureMessage::Data && message.bytesFilled == 88200) {
            full.push_back(message.arrival);
        }
    }
    ASSERT_GE(full.size(), 50u);
    // Rate: whole seconds of sound between the first and the last full block, against the time
    // between their arrivals.
    const double wall = Seconds(full.back() - full.front()).count();
    const double sound = static_cast<double>(full.size() - 1);
    // Length: all the sound, against the time from Start to Stop.
    const double recorded = static_cast<double>(listener.Sound().size()) / 44100.0;
    const double elapsed = Seconds(stopped - started).count();
    std::printf("%s: %.0f s of sound in %.4f s (rate off by %.4f %%); %.4f s recorded in %.4f s "
                "from Start to Stop (%.4f %%)\n",
                GetParam().name, sound, wall, 100.0 * (sound - wall) / wall, recorded, elapsed,
                100.0 * (recorded - elapsed) / elapsed);
    EXPECT_NEAR(sound / wall, 1.0, 0.001);
    EXPECT_NEAR(recorded / elapsed, 1.0, 0.001);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, CaptureDurationTest,
    testing::Values(Backend{"Alsa", [] { return std::make_unique<AlsaCaptureDevice>(); }},
                    Backend{"Pulse", [] { return std::make_unique<PulseCaptureDevice>(); }}),
    [](const testing::TestParamInfo<Backend>& each) { return std::string(each.param.name); });

} // namespace
} // namespace corvane::platform
