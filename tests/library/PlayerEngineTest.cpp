#include "library/PlayerEngine.h"

#include "ToneMp3.h"
#include "MemoryPlaybackDevice.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace corvane::library {
namespace {

using namespace std::chrono_literals;
using test::MemoryPlaybackDevice;

// Polls `done` every few milliseconds for at most ten seconds.
template <typename Predicate> bool WaitFor(Predicate done)
{
    for (int i = 0; i < 2000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return done();
}

class PlayerEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::WriteMp3(tone_, test::MakeTone(1000.0, 44100, 44100)));
        reference_ = test::DecodeAll(tone_);
        ASSERT_FALSE(reference_.empty());
        auto device = std::make_unique<MemoryPlaybackDevice>();
        device_ = device.get();
        PlayerEngine::Callbacks callbacks;
        callbacks.error = [this](const std::string& message) {
            std::lock_guard lock(mutex_);
            errors_.push_back(message);
        };
        callbacks.stateChanged = [this] { ++stateChanges_; };
        engine_ = std::make_unique<PlayerEngine>(std::move(device), std::move(callbacks));
    }

    std::vector<std::string> Errors()
    {
        std::lock_guard lock(mutex_);
        return errors_;
    }

    bool WaitForState(PlayerState state)
    {
        return WaitFor([&] { return engine_->Status().state == state; });
    }

    std::int64_t Length() const { return static_cast<std::int64_t>(reference_.size()); }

    test::TempFolder folder_;
    const std::string tone_ = folder_.File("2016-05-17 14.05.09.mp3");
    std::vector<std::int16_t> reference_;
    std::mutex mutex_;
    std::vector<std::string> errors_;
    std::atomic<int> stateChanges_{0};
    MemoryPlaybackDevice* device_ = nullptr; // owned by the engine
    std::unique_ptr<PlayerEngine> engine_;
};

TEST_F(PlayerEngineTest, PlaysTheWholeFileInOrderAndStopsAtTheEnd)
{
    ASSERT_TRUE(engine_->Open(tone_).ok());
    PlayerStatus status = engine_->Status();
    EXPECT_EQ(status.state, PlayerState::Stopped);
    EXPECT_EQ(status.positionFrames, 0);
    EXPECT_EQ(status.lengthFrames, Length());
    EXPECT_EQ(status.sampleRate, 44100);

    // Play returns while the device is still held at its first write.
    device_->HoldAfter(0);
    engine_->Play();
    EXPECT_EQ(engine_->Status().state, PlayerState::Playing);
    ASSERT_TRUE(device_->WaitUntilHeld(10s));
    device_->Release();

    ASSERT_TRUE(WaitForState(PlayerState::Stopped));
    EXPECT_EQ(device_->Samples(), reference_);
    ASSERT_TRUE(device_->Format());
    EXPECT_EQ(device_->Format()->sampleRate, 44100);
    EXPECT_EQ(device_->Format()->channels, 1);
    status = engine_->Status();
    EXPECT_EQ(status.positionFrames, Length());
    EXPECT_TRUE(WaitFor([&] { return stateChanges_ == 1; }));
    EXPECT_FALSE(device_->IsOpen());
    EXPECT_TRUE(Errors().empty());

    // Play at the end starts again from the beginning.
    device_->ClearSamples();
    engine_->Play();
    ASSERT_TRUE(WaitFor([&] { return stateChanges_ == 2; }));
    EXPECT_EQ(device_->Samples(), reference_);
}

TEST_F(PlayerEngineTest, StopSilencesReleasesAndRewinds)
{
    ASSERT_TRUE(engine_->Open(tone_).ok());
    device_->HoldAfter(5000);
    engine_->Play();
    ASSERT_TRUE(device_->WaitUntilHeld(10s));
    const std::size_t heard = device_->SampleCount();

    engine_->Stop();
    // When Stop returns, the device has been let go and nothing more reaches it.
    EXPECT_FALSE(device_->IsOpen());
    const PlayerStatus status = engine_->Status();
    EXPECT_EQ(status.state, PlayerState::Stopped);
    EXPECT_EQ(status.positionFrames, 0);
    device_->Release();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(device_->SampleCount(), heard);
    EXPECT_EQ(stateChanges_, 0); // stopped on request, not by itself

    device_->ClearSamples();
    engine_->Play();
    ASSERT_TRUE(WaitForState(PlayerState::Stopped));
    ASSERT_TRUE(WaitFor([&] { return stateChanges_ == 1; }));
    EXPECT_EQ(device_->Samples(), reference_);
    EXPECT_EQ(device_->OpenCount(), 2);
}

TEST_F(PlayerEngineTest, PauseKeepsThePlaceAndResumesSeamlessly)
{
    ASSERT_TRUE(engine_->Open(tone_).ok());
    device_->HoldAfter(10000);
    engine_->Play();
    ASSERT_TRUE(device_->WaitUntilHeld(10s));
    engine_->Pause();
    const PlayerStatus paused = engine_->Status();
    EXPECT_EQ(paused.state, PlayerState::Paused);
    EXPECT_EQ(paused.positionFrames, static_cast<std::int64_t>(device_->SampleCount()));
    EXPECT_FALSE(device_->IsOpen());

    device_->Release();
    engine_->Play();
    ASSERT_TRUE(WaitFor([&] { return stateChanges_ == 1; }));
    // Nothing lost, nothing twice (resuming decodes from a seek point).
    EXPECT_TRUE(test::SameSound(device_->Samples(), reference_));
}

TEST_F(PlayerEngineTest, SeekMovesThePlace)
{
    ASSERT_TRUE(engine_->Open(tone_).ok());

    // Stopped: the next Play starts there.
    engine_->Seek(20000);
    EXPECT_EQ(engine_->Status().positionFrames, 20000);
    engine_->Play();
    ASSERT_TRUE(WaitFor([&] { return stateChanges_ == 1; }));
    const std::vector<std::int16_t> fromThere(reference_.begin() + 20000, reference_.end());
    EXPECT_TRUE(test::SameSound(device_->Samples(), fromThere));

    // Playing: what is still queued is thrown away and the sound goes on from the new place.
    device_->ClearSamples();
    device_->HoldAfter(4000);
    engine_->SeekMs(0);
    engine_->Play();
    ASSERT_TRUE(device_->WaitUntilHeld(10s));
    engine_->SeekMs(500); // 22050
    device_->Release();
    ASSERT_TRUE(WaitFor([&] { return stateChanges_ == 2; }));
    EXPECT_GE(device_->DiscardCount(), 1);
    const std::vector<std::int16_t> got = device_->Samples();
    const std::size_t tail = reference_.size() - 22050;
    ASSERT_GT(got.size(), tail);
    const std::size_t head = got.size() - tail;
    const std::span<const std::int16_t> all(got);
    const std::span<const std::int16_t> ref(reference_);
    EXPECT_TRUE(test::SameSound(all.first(head), ref.first(head)));
    EXPECT_TRUE(test::SameSound(all.subspan(head), ref.subspan(22050)));

    // Beyond the end: clamped.
    engine_->Seek(Length() * 10);
    EXPECT_EQ(engine_->Status().positionFrames, Length());
}

TEST_F(PlayerEngineTest, FilesThatCannotBeOpenedAreReported)
{
    test::WriteBytes(folder_.File("text.mp3"), std::vector<std::uint8_t>(3000, 't'));
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case& c : {Case{"gone.mp3", "does not exist"}, Case{"text.mp3", "no MP3 sound"}}) {
        const std::string path = folder_.File(c.name);
        const platform::Result<> result = engine_->Open(path);
        ASSERT_FALSE(result);
        EXPECT_NE(result.message().find(path), std::string::npos) << result.message();
        EXPECT_NE(result.message().find(c.reason), std::string::npos) << result.message();
        EXPECT_NE(result.message().find("select it again"), std::string::npos) << result.message();
        EXPECT_EQ(engine_->Status().state, PlayerState::NoFile);
        engine_->Play(); // harmless
        engine_->Stop();
        EXPECT_EQ(engine_->Status().state, PlayerState::NoFile);
    }
    EXPECT_EQ(device_->OpenCount(), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PlayerEngineTest, NoOutputDeviceIsReportedAndPlayCanBeTriedAgain)
{
    device_->FailOpen("no sound output device could be opened (No such device)");
    ASSERT_TRUE(engine_->Open(tone_).ok());
    engine_->Play();
    ASSERT_TRUE(WaitFor([&] { return !Errors().empty(); }));
    ASSERT_TRUE(WaitForState(PlayerState::Stopped));
    const std::string message = Errors().front();
    EXPECT_NE(message.find(tone_), std::string::npos) << message;
    EXPECT_NE(message.find("No such device"), std::string::npos) << message;
    EXPECT_NE(message.find("sound server is running"), std::string::npos) << message;
    EXPECT_EQ(device_->SampleCount(), 0u);

    device_->FailOpen("");
    engine_->Play();
    ASSERT_TRUE(WaitFor([&] { return stateChanges_ == 2; }));
    EXPECT_EQ(device_->Samples(), reference_);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(PlayerEngineTest, CloseWhilePlayingReleasesEverything)
{
    ASSERT_TRUE(engine_->Open(tone_).ok());
    device_->HoldAfter(3000);
    engine_->Play();
    ASSERT_TRUE(device_->WaitUntilHeld(10s));
    engine_->Close();
    EXPECT_FALSE(device_->IsOpen());
    EXPECT_EQ(engine_->Status().state, PlayerState::NoFile);
    engine_->Play(); // nothing open: nothing happens
    EXPECT_EQ(device_->OpenCount(), 1);

    // Opening another file while one plays replaces it; the destructor ends a playback too.
    device_->Release();
    ASSERT_TRUE(engine_->Open(tone_).ok());
    device_->HoldAfter(device_->SampleCount() + 3000);
    engine_->Play();
    ASSERT_TRUE(device_->WaitUntilHeld(10s));
    ASSERT_TRUE(engine_->Open(tone_).ok());
    EXPECT_FALSE(device_->IsOpen());
    EXPECT_EQ(engine_->Status().state, PlayerState::Stopped);
    engine_->Play();
    ASSERT_TRUE(device_->WaitUntilHeld(10s));
    engine_.reset();
}

} // namespace
} // namespace corvane::library
