#include "app/ProgramInput.h"

#include "settings/Options.h"

// Windows records from the input the user chose in the system's own settings: there is no choice
// of input in the program, and no file of it.

namespace corvane::app {

class ProgramInput::State {};

ProgramInput::ProgramInput(const InputServices&, recording::RecordingController&)
    : state_(std::make_unique<State>())
{
}

ProgramInput::~ProgramInput() = default;

void ProgramInput::Load() {}

std::u16string ProgramInput::TakeVoiceProblem()
{
    return {};
}

void ProgramInput::ShowOptions(settings::SettingsRecord& settings, settings::SettingsStore& store,
                               settings::Preferences& preferences, ui::RefreshRequest listRefresh,
                               ui::MessageBoxes& messages, ui::Dialog& window)
{
    settings::Options options(settings, store, listRefresh, messages, &window);
    options.SetPreferences(&preferences);
    options.DoModal();
}

} // namespace corvane::app
