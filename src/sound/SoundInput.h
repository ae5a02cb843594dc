#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::platform {

// One input of the sound server that can be recorded from.
struct SoundInput {
    std::string name;        // the server's name for it, which a capture device is opened with
    std::string description; // in the server's own words ("Built-in Audio Analog Stereo")
    bool monitor = false;    // it carries what an output plays (what the computer plays)

    bool operator==(const SoundInput&) const = default;
};

// The inputs that can be chosen, kept up to date with the sound server.
//
// Threads: Inputs() and Revision() may be called from any thread; Follow() on the owner's.
class InputList {
public:
    virtual ~InputList() = default;

    // Makes sure the list follows the server (connects when it is not connected, for a server
    // that has come up since, and then returns once the first list is known, within moments);
    // cheap when it already follows.
    virtual void Follow() = 0;
    // The inputs known now: the microphones and other sources first, then the monitors of the
    // outputs, each group in the server's order. Empty without a server.
    virtual std::vector<SoundInput> Inputs() const = 0;
    // The server's name of its default input ("" when unknown). Any thread.
    virtual std::string DefaultName() const = 0;
    // Goes up each time Inputs() or DefaultName() changes.
    virtual std::uint64_t Revision() const = 0;
};

// The list of a system without a sound server: nothing but the default input.
class NoInputList final : public InputList {
public:
    void Follow() override {}
    std::vector<SoundInput> Inputs() const override { return {}; }
    std::string DefaultName() const override { return {}; }
    std::uint64_t Revision() const override { return 0; }
};

} // namespace corvane::platform
