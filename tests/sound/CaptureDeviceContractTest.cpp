// One suite for every capture device: what CaptureDevice.h promises, held against the scripted
// test device and against the ALSA and libpulse devices on the private sound server.
#include "CaptureListener.h"
#include "ScriptedCaptureDevice.h"
#include "TestSoundServer.h"
#include "sound/alsa/AlsaCaptureDevice.h"
#include "sound/pulse/PulseCaptureDevice.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace corvane::platform {
namespace {

using namespace std::chrono_literals;
using test::CaptureListener;
constexpr std::uint32_t kSecond = 88200;

// The reason of a failed operation, for an assertion's message.
std::string Why(const Result<>& result)
{
    return result ? std::string() : result.message();
}

enum class Situation {
    Normal,
    ServerGoesMidway, // the server (or the scripted device) dies after the first block
    NoServer,         // nothing answers at Open
};

// A backend of the suite: makes the device for a situation and plays the server's part.
struct ScriptedBackend {
    static constexpr bool kRealTime = false;
    static constexpr ErrorCode kNothingAnswers = ErrorCode::NotFound; // its "no such device"

    std::unique_ptr<CaptureDevice> Make(Situation situation)
    {
        test::ScriptedCaptureDevice::Script script;
        script.blocks = 1000;
        script.partialAtStop = 4410;
        script.interval = 20ms;
        script.failAfterBlocks = situation == Situation::ServerGoesMidway ? 1 : -1;
        script.failOpen = situation == Situation::NoServer;
        return std::make_unique<test::ScriptedCaptureDevice>(script);
    }
    void BreakMidway() {} // the script fails by itself
    bool StartServerLater() { return false; }
};

template <typename Device> struct ServerBackend {
    static constexpr bool kRealTime = true;
    static constexpr ErrorCode kNothingAnswers = ErrorCode::NoServer;

    std::unique_ptr<CaptureDevice> Make(Situation situation)
    {
        server = std::make_unique<test::TestSoundServer>(situation != Situation::NoServer);
        if (situation != Situation::NoServer) {
            EXPECT_TRUE(server->IsRunning()) << server->Error();
        }
        return std::make_unique<Device>();
    }
    void BreakMidway() { server->Kill(); }
    bool StartServerLater() { return server->Start(); }

    std::unique_ptr<test::TestSoundServer> server;
};

using AlsaBackend = ServerBackend<AlsaCaptureDevice>;
using PulseBackend = ServerBackend<PulseCaptureDevice>;

template <typename Backend> class CaptureDeviceContractTest : public testing::Test {
protected:
    Backend backend_;
};

struct BackendNames {
    template <typename T> static std::string GetName(int)
    {
        if constexpr (std::is_same_v<T, ScriptedBackend>) {
            return "Scripted";
        } else if constexpr (std::is_same_v<T, AlsaBackend>) {
            return "Alsa";
        } else {
            return "Pulse";
        }
    }
};

using Backends = testing::Types<ScriptedBackend, AlsaBackend, PulseBackend>;
TYPED_TEST_SUITE(CaptureDeviceContractTest, Backends, BackendNames);

// Open and Close speak on the caller's thread, Data on the device's; full blocks are whole
// seconds at the pace of real time; Stop hands back the partly filled block before it returns
// and nothing comes after it until capture starts again.
TYPED_TEST(CaptureDeviceContractTest, CapturesWholeSecondsAndStopHandsBackThePartialBlock)
{
    auto device = this->backend_.Make(Situation::Normal);
    CaptureListener listener;
    {
        const Result<> begun = listener.Begin(*device);
        ASSERT_TRUE(begun) << Why(begun);
    }
    ASSERT_TRUE(listener.WaitForData(2, 20s));
    if (TypeParam::kRealTime) {
        std::this_thread::sleep_for(300ms); // some sound in the block that Stop hands back
    }
    ASSERT_TRUE(device->Stop());
    std::size_t afterStop = 0;
    {
        std::lock_guard lock(listener.mutex);
        const auto log = listener.Log();
        afterStop = log.size();
        ASSERT_EQ(log.front().message, CaptureMessage::Open);
        EXPECT_TRUE(log.front().onOwnerThread);
        const std::vector<std::uint32_t> filled = listener.Filled();
        ASSERT_GE(filled.size(), 3u);
        for (std::size_t i = 0; i + 1 < filled.size(); ++i) {
            EXPECT_EQ(filled[i], kSecond) << "block " << i;
        }
        EXPECT_GT(filled.back(), 0u);
        EXPECT_LT(filled.back(), kSecond);
        EXPECT_EQ(filled.back() % 2, 0u);
        for (std::size_t i = 1; i < log.size(); ++i) {
            EXPECT_EQ(log[i].message, CaptureMessage::Data);
            EXPECT_FALSE(log[i].onOwnerThread);
        }
        if (TypeParam::kRealTime) {
            // Two whole seconds of sound cannot come in much less than two seconds.
            EXPECT_GE(log[2].arrival - listener.BeginTime(), 1800ms);
        }
    }
    std::this_thread::sleep_for(300ms);
    {
        std::lock_guard lock(listener.mutex);
        EXPECT_EQ(listener.Log().size(), afterStop);
    }

    // The handed-back block was queued again, empty; starting again fills it.
    ASSERT_TRUE(device->Start());
    EXPECT_TRUE(listener.WaitUntil(20s, [afterStop](const CaptureListener& l) {
        const auto filled = l.Filled();
        return l.Log().size() > afterStop && filled.back() == kSecond;
    }));
    {
        std::lock_guard lock(listener.mutex);
        listener.requeue = false;
    }
    if (TypeParam::kRealTime) {
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_TRUE(device->Stop());
    EXPECT_TRUE(device->Unprepare(listener.block));
    EXPECT_TRUE(device->Close());
    std::lock_guard lock(listener.mutex);
    EXPECT_EQ(listener.Log().back().message, CaptureMessage::Close);
    EXPECT_TRUE(listener.Log().back().onOwnerThread);
    EXPECT_EQ(listener.Count(CaptureMessage::Error), 0u);
    EXPECT_FALSE(device->Failure());
}

// A tap that keeps every period it is shown.
struct PeriodRecorder final : CapturePeriodTap {
    void OnPeriod(std::span<const std::int16_t> samples) override
    {
        std::lock_guard lock(mutex);
        sound.insert(sound.end(), samples.begin(), samples.end());
        longest = std::max(longest, samples.size());
        onDeviceThread = onDeviceThread && std::this_thread::get_id() != ownerThread;
    }
    std::mutex mutex;
    std::vector<std::int16_t> sound;
    std::size_t longest = 0;
    std::thread::id ownerThread = std::this_thread::get_id();
    bool onDeviceThread = true;
};

// The period tap sees the very sound that goes into the blocks, on the device's thread, a
// tenth of a second or less at a time (so a level meter can follow it ten times a second).
TYPED_TEST(CaptureDeviceContractTest, PeriodTapSeesTheSoundOfTheBlocks)
{
    auto device = this->backend_.Make(Situation::Normal);
    PeriodRecorder tap;
    device->SetPeriodTap(&tap);
    CaptureListener listener;
    {
        const Result<> begun = listener.Begin(*device);
        ASSERT_TRUE(begun) << Why(begun);
    }
    ASSERT_TRUE(listener.WaitForData(2, 20s));
    {
        std::lock_guard lock(listener.mutex);
        listener.requeue = false; // the block that Stop hands back is the last
    }
    if (TypeParam::kRealTime) {
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(device->Stop());
    EXPECT_TRUE(device->Close());
    std::lock_guard lock(listener.mutex);
    std::lock_guard tapLock(tap.mutex);
    ASSERT_GE(listener.Sound().size(), 2u * 44100);
    EXPECT_TRUE(tap.sound == listener.Sound())
        << tap.sound.size() << " samples tapped, " << listener.Sound().size() << " in blocks";
    EXPECT_TRUE(tap.onDeviceThread);
    EXPECT_LE(tap.longest, 4410u);
}

// One block at a time, prepared before it is queued, not unprepared while queued; Close drops
// a queued block without handing it back.
TYPED_TEST(CaptureDeviceContractTest, QueuesOnePreparedBlockAndCloseDropsIt)
{
    auto device = this->backend_.Make(Situation::Normal);
    CaptureListener listener;
    CaptureListener other;
    {
        const Result<> opened = device->Open(CaptureFormat{}, &CaptureListener::Callback,
                                             reinterpret_cast<std::uintptr_t>(&listener));
        ASSERT_TRUE(opened) << Why(opened);
    }
    {
        const Result<> unprepared = device->AddBuffer(listener.block);
        EXPECT_FALSE(unprepared);
        EXPECT_FALSE(Why(unprepared).empty());
    }
    ASSERT_TRUE(device->Prepare(listener.block));
    ASSERT_TRUE(device->Prepare(other.block));
    ASSERT_TRUE(device->AddBuffer(listener.block));
    EXPECT_TRUE(listener.block.flags & CaptureBlock::kQueued);
    EXPECT_FALSE(device->AddBuffer(other.block));
    EXPECT_FALSE(device->Unprepare(listener.block));
    EXPECT_TRUE(device->Close());
    EXPECT_FALSE(listener.block.flags & CaptureBlock::kQueued);
    EXPECT_TRUE(device->Unprepare(listener.block));
    EXPECT_FALSE(device->Close()); // already closed
    std::lock_guard lock(listener.mutex);
    EXPECT_EQ(listener.Count(CaptureMessage::Data), 0u);
    EXPECT_EQ(listener.Count(CaptureMessage::Close), 1u);
}

// A server that dies mid-way ends the capture with one Error and a reason; what was handed back
// stays, and Stop and Close still work.
TYPED_TEST(CaptureDeviceContractTest, ServerGoneMidwayEndsCaptureWithOneError)
{
    auto device = this->backend_.Make(Situation::ServerGoesMidway);
    CaptureListener listener;
    {
        const Result<> begun = listener.Begin(*device);
        ASSERT_TRUE(begun) << Why(begun);
    }
    ASSERT_TRUE(listener.WaitForData(1, 20s));
    this->backend_.BreakMidway();
    ASSERT_TRUE(listener.WaitUntil(
        20s, [](const CaptureListener& l) { return l.Count(CaptureMessage::Error) > 0; }));
    const std::optional<Error> failure = device->Failure();
    ASSERT_TRUE(failure);
    std::printf("server gone: %s\n", failure->message.c_str());
    EXPECT_FALSE(failure->message.empty());
    EXPECT_TRUE(device->Stop());
    EXPECT_TRUE(device->Close());
    std::lock_guard lock(listener.mutex);
    EXPECT_EQ(listener.Count(CaptureMessage::Error), 1u);
    EXPECT_EQ(listener.Filled().front(), kSecond);
    EXPECT_EQ(listener.Log().back().message, CaptureMessage::Close);
}

// Nothing answering at Open: it fails with a reason and sends nothing; a server that comes up
// later is found by the next Open.
TYPED_TEST(CaptureDeviceContractTest, NoServerAtOpenFailsWithReason)
{
    auto device = this->backend_.Make(Situation::NoServer);
    CaptureListener listener;
    const Result<> refused = listener.Begin(*device);
    ASSERT_FALSE(refused);
    std::printf("no server: %s\n", refused.message().c_str());
    EXPECT_EQ(refused.code(), TypeParam::kNothingAnswers);
    EXPECT_FALSE(refused.message().empty());
    EXPECT_FALSE(device->Close());
    {
        std::lock_guard lock(listener.mutex);
        EXPECT_TRUE(listener.Log().empty());
    }
    if (!this->backend_.StartServerLater()) {
        return;
    }
    {
        const Result<> begun = listener.Begin(*device);
        ASSERT_TRUE(begun) << Why(begun);
    }
    EXPECT_TRUE(listener.WaitForData(1, 20s));
    EXPECT_TRUE(device->Stop());
    EXPECT_TRUE(device->Close());
}

} // namespace
} // namespace corvane::platform
