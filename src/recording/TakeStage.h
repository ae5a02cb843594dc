#pragma once

#include "recording/SoundSink.h"
#include "recording/TakeFilter.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::recording {

// Runs a TakeFilter over one recording as a sink of its own worker: it takes what capture
// read, in whatever lengths (a partly filled last block as it is), and hands the take's sound to
// `next` one whole second (88,200 bytes) at a time; Finish completes the last second with
// silence. Seconds that `next` refuses are dropped, and the filter runs on.
//
// Threads: the constructor and Finish on the owner's thread while the worker is not running
// (before it starts, after it ended); Write on the worker's thread.
class TakeStage final : public SoundSink, private TakeOutput {
public:
    static constexpr std::size_t kSecondSamples = 44100;

    // Begins the filter for a new recording. Both must outlive the stage.
    TakeStage(TakeFilter& filter, SoundSink& next);

    bool Write(std::span<const std::byte> captured) override;
    // The sound has ended: what the filter holds back, and the last second, completed.
    void Finish();

private:
    void Take(std::span<const std::int16_t> samples) override;

    TakeFilter& filter_;
    SoundSink& next_;
    std::vector<std::int16_t> captured_;
    std::vector<std::byte> second_;
    std::size_t filled_ = 0; // samples in second_
};

} // namespace corvane::recording
