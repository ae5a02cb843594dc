#pragma once

#include "sound/pulse/PulseConnection.h"
#include "sound/SoundInput.h"

#include <memory>
#include <mutex>

namespace corvane::platform {

// The sources of the sound server, followed through its change events: a microphone plugged in
// or an output added shows within moments. A connection that breaks empties the list until the
// next Follow() finds a server again. See InputList for the threads; the server's events are
// handled on the libpulse loop's thread.
class PulseInputList final : public InputList {
public:
    PulseInputList();
    ~PulseInputList() override;
    PulseInputList(const PulseInputList&) = delete;
    PulseInputList& operator=(const PulseInputList&) = delete;

    void Follow() override;
    std::vector<SoundInput> Inputs() const override;
    std::string DefaultName() const override;
    std::uint64_t Revision() const override;

    // True while connected to a server (owner's thread).
    bool IsFollowing() const;

private:
    friend struct PulseInputListEvents; // libpulse's callbacks
    void Query();
    // One source of a query, or its end (`input` null; `complete` false when it failed).
    void OnSource(const SoundInput* input, bool complete);
    void Publish(std::vector<SoundInput> inputs, std::string defaultName);

    std::unique_ptr<PulseConnection> connection_;
    std::vector<SoundInput> collecting_; // loop's thread, while a query runs
    std::string collectingDefault_;
    bool queryAgain_ = false; // loop's thread: an event came during a query
    bool querying_ = false;

    mutable std::mutex mutex_;
    std::vector<SoundInput> inputs_;
    std::string defaultName_;
    std::uint64_t revision_ = 0;
    bool broken_ = false;
};

} // namespace corvane::platform
