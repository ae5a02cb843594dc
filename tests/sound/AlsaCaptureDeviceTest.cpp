#include "sound/alsa/AlsaCaptureDevice.h"

#include "TestSoundServer.h"
#include "ToneAnalysis.h"
#include "WavFixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kSecond = 88200;

// What the callback saw, with one block of one second that it queues again while `requeue`.
struct Listener {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<CaptureMessage> messages;
    std::vector<std::uint32_t> filled;
    std::vector<Clock::time_point> arrivals;
    std::vector<std::int16_t> sound;
    bool requeue = true;
    std::chrono::milliseconds stallInFirstBlock{0};
    std::thread::id callerThread;
    std::vector<bool> onCallerThread;
    std::vector<std::byte> memory = std::vector<std::byte>(kSecond);
    CaptureBlock block{memory.data(), kSecond, 0, 0, 0, 0};

    static void Callback(CaptureDevice& device, CaptureMessage message, std::uintptr_t instance,
                         CaptureBlock* block, std::uint32_t bytesFilled)
    {
        auto* self = reinterpret_cast<Listener*>(instance);
        std::lock_guard lock(self->mutex);
        self->messages.push_back(message);
        self->onCallerThread.push_back(std::this_thread::get_id() == self->callerThread);
        if (message == CaptureMessage::Data) {
            EXPECT_EQ(block, &self->block);
            EXPECT_EQ(bytesFilled, block->bytesRecorded);
            self->filled.push_back(bytesFilled);
            self->arrivals.push_back(Clock::now());
            const auto* samples = reinterpret_cast<const std::int16_t*>(block->data);
            self->sound.insert(self->sound.end(), samples, samples + bytesFilled / 2);
            if (self->requeue) {
                (void)device.AddBuffer(*block);
            }
            if (self->filled.size() == 1) {
                std::this_thread::sleep_for(self->stallInFirstBlock);
            }
        }
        self->changed.notify_all();
    }

    std::uintptr_t Instance() { return reinterpret_cast<std::uintptr_t>(this); }

    // Waits, at most `timeout`, until `done` holds under the lock.
    template <typename Predicate> bool WaitUntil(std::chrono::seconds timeout, Predicate done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return done(*this); });
    }
};

// Opens, queues the listener's block and starts; the first failure, or done.
platform::Result<> Begin(AlsaCaptureDevice& device, Listener& listener)
{
    listener.callerThread = std::this_thread::get_id();
    platform::Result<> result =
        device.Open(CaptureFormat{}, &Listener::Callback, listener.Instance());
    if (result) {
        result = device.Prepare(listener.block);
    }
    if (result) {
        result = device.AddBuffer(listener.block);
    }
    if (result) {
        result = device.Start();
    }
    return result;
}

// The reason a device operation failed, for an assertion's message.
std::string Why(const platform::Result<>& result)
{
    return result ? "" : result.message();
}

// A tone played into the private server comes back in whole one-second blocks at the pace of
// real time; Stop hands back the partly filled block and then nothing more arrives.
TEST(AlsaCaptureDeviceTest, CapturesToneInSecondsAndStopHandsBackPartialBlock)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const std::string tone = server.Root() + "/tone.wav";
    ASSERT_TRUE(test::WriteToneWav(tone, 1000.0, 8.0, 0.5));
    test::ChildProcess player = server.StartPlaying(tone);
    ASSERT_TRUE(player.IsStarted());

    AlsaCaptureDevice device;
    Listener listener;
    const auto started = Clock::now();
    {
        const platform::Result<> begun = Begin(device, listener);
        ASSERT_TRUE(begun) << Why(begun);
    }
    ASSERT_TRUE(listener.WaitUntil(std::chrono::seconds(20),
                                   [](Listener& l) { return l.filled.size() >= 3; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    {
        std::lock_guard lock(listener.mutex);
        listener.requeue = false; // so that the handed-back block is not queued again
    }
    const platform::Result<> stopped = device.Stop();
    ASSERT_TRUE(stopped) << Why(stopped);
    std::size_t afterStop = 0;
    {
        std::lock_guard lock(listener.mutex);
        afterStop = listener.messages.size();
        ASSERT_GE(listener.filled.size(), 4u);
        for (std::size_t i = 0; i + 1 < listener.filled.size(); ++i) {
            EXPECT_EQ(listener.filled[i], kSecond);
        }
        EXPECT_GT(listener.filled.back(), 0u);
        EXPECT_LT(listener.filled.back(), kSecond);
        Clock::time_point previous = started;
        for (const Clock::time_point arrival : listener.arrivals) {
            std::printf("block after %.3f s\n",
                        std::chrono::duration<double>(arrival - previous).count());
            previous = arrival;
        }
        // Three whole seconds of sound cannot come in much less than two seconds.
        EXPECT_GE(listener.arrivals[2] - started, std::chrono::seconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(device.Unprepare(listener.block));
    EXPECT_TRUE(device.Close());

    std::lock_guard lock(listener.mutex);
    EXPECT_EQ(listener.messages.size(), afterStop + 1); // only Close after Stop
    EXPECT_EQ(listener.messages.front(), CaptureMessage::Open);
    EXPECT_EQ(listener.messages.back(), CaptureMessage::Close);
    EXPECT_TRUE(listener.onCallerThread.front());
    EXPECT_TRUE(listener.onCallerThread.back());
    EXPECT_FALSE(listener.onCallerThread[1]); // data on the device's own thread
    // Skip the first block: the tone may start after capture did.
    const std::span<const std::int16_t> second(listener.sound.data() + 44100, 44100);
    const test::ToneMeasure measure = test::MeasureTone(second, 44100.0, 1000.0);
    EXPECT_NEAR(measure.dominantHz, 1000.0, 10.0);
    EXPECT_NEAR(measure.rms, 0.5 * 32767 / std::sqrt(2.0), 3000.0);
}

// Without a sound server the open fails with a message; once a server runs, the next open
// finds it, since the configuration is read afresh.
TEST(AlsaCaptureDeviceTest, OpenWithoutServerFailsReadablyAndLaterOpenFindsServer)
{
    test::TestSoundServer server(false);
    AlsaCaptureDevice device;
    Listener listener;
    const platform::Result<> opened =
        device.Open(CaptureFormat{}, &Listener::Callback, listener.Instance());
    ASSERT_FALSE(opened);
    const std::string message = opened.message();
    std::printf("no server: %s\n", message.c_str());
    EXPECT_TRUE(message.find("No such file or directory") != std::string::npos ||
                message.find("Connection refused") != std::string::npos)
        << message;
    EXPECT_FALSE(device.Close());

    ASSERT_TRUE(server.Start()) << server.Error();
    {
        const platform::Result<> begun = Begin(device, listener);
        ASSERT_TRUE(begun) << Why(begun);
    }
    EXPECT_TRUE(listener.WaitUntil(std::chrono::seconds(20),
                                   [](Listener& l) { return !l.filled.empty(); }));
    EXPECT_TRUE(device.Stop());
    EXPECT_TRUE(device.Close());
}

// A callback that stalls for longer than ALSA's buffer (an overrun, where the plugin reports
// one) does not end the capture.
TEST(AlsaCaptureDeviceTest, OverrunIsRecovered)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    AlsaCaptureDevice device;
    Listener listener;
    listener.stallInFirstBlock = std::chrono::milliseconds(2500);
    {
        const platform::Result<> begun = Begin(device, listener);
        ASSERT_TRUE(begun) << Why(begun);
    }
    ASSERT_TRUE(listener.WaitUntil(std::chrono::seconds(30),
                                   [](Listener& l) { return l.filled.size() >= 3; }));
    EXPECT_TRUE(device.Stop());
    EXPECT_TRUE(device.Close());
    std::lock_guard lock(listener.mutex);
    EXPECT_EQ(std::count(listener.messages.begin(), listener.messages.end(), CaptureMessage::Error),
              0)
        << device.Failure().value_or(platform::Error{}).message;
}

// A server that dies mid-capture ends the capture with an Error message and a reason; blocks
// already handed back stay, and stopping and closing still work.
TEST(AlsaCaptureDeviceTest, ServerDeathEndsCaptureWithError)
{
    test::TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    AlsaCaptureDevice device;
    Listener listener;
    {
        const platform::Result<> begun = Begin(device, listener);
        ASSERT_TRUE(begun) << Why(begun);
    }
    ASSERT_TRUE(listener.WaitUntil(std::chrono::seconds(20),
                                   [](Listener& l) { return !l.filled.empty(); }));
    server.Kill();
    ASSERT_TRUE(listener.WaitUntil(std::chrono::seconds(20), [](Listener& l) {
        return std::find(l.messages.begin(), l.messages.end(), CaptureMessage::Error) !=
               l.messages.end();
    }));
    const std::optional<platform::Error> failure = device.Failure();
    ASSERT_TRUE(failure.has_value());
    std::printf("server killed: %s\n", failure->message.c_str());
    EXPECT_EQ(failure->code, platform::ErrorCode::DeviceFailed);
    EXPECT_FALSE(failure->message.empty());
    {
        std::lock_guard lock(listener.mutex);
        EXPECT_GE(listener.filled.size(), 1u);
        EXPECT_EQ(listener.filled.front(), kSecond);
    }
    EXPECT_TRUE(device.Stop());
    EXPECT_TRUE(device.Close());
}

} // namespace
} // namespace corvane::platform
