#include "app/ProgramVoice.h"

// Windows has no voice start: its libraries are Linux's. Recordings go unfiltered, Options
// offers no voice options, and no file of them is kept.

namespace corvane::app {

class ProgramVoice::State {};

ProgramVoice::ProgramVoice(const std::string&, recording::RecordingController&)
    : state_(std::make_unique<State>())
{
}

ProgramVoice::~ProgramVoice() = default;

void ProgramVoice::Load() {}

void ProgramVoice::AddChoices(settings::Options&) {}

void ProgramVoice::Apply() {}

std::u16string ProgramVoice::TakeProblem()
{
    return {};
}

} // namespace corvane::app
