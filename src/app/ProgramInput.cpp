#include "app/ProgramInput.h"

#include "app/ProgramVoice.h"
#include "recording/InputRouting.h"
#include "recording/RecordingController.h"
#include "settings/InputChoiceStore.h"
#include "settings/Options.h"

namespace corvane::app {

class ProgramInput::State {
public:
    State(const InputServices& services, recording::RecordingController& controller)
        : inputs_(services.inputs),
          choice_(services.choicePath.empty() ? settings::DefaultInputChoicePath()
                                              : services.choicePath),
          voice_(services.voicePath, controller)
    {
    }

    platform::InputList* inputs_;
    settings::InputChoiceStore choice_;
    std::unique_ptr<recording::InputRouting> routing_; // only with the system's inputs
    ProgramVoice voice_;
};

ProgramInput::ProgramInput(const InputServices& services,
                           recording::RecordingController& controller)
    : state_(std::make_unique<State>(services, controller))
{
    if (state_->inputs_ != nullptr) {
        state_->routing_ = std::make_unique<recording::InputRouting>(
            state_->choice_, *state_->inputs_, services.selectSource);
        controller.SetInputRouting(state_->routing_.get());
    }
}

ProgramInput::~ProgramInput() = default;

void ProgramInput::Load()
{
    state_->choice_.Load();
    state_->voice_.Load();
}

void ProgramInput::ShowOptions(settings::SettingsRecord& settings, settings::SettingsStore& store,
                               settings::Preferences& preferences, ui::RefreshRequest listRefresh,
                               ui::MessageBoxes& messages, ui::Dialog& window)
{
    const auto run = [&](settings::Options& options) {
        state_->voice_.AddChoices(options);
        options.SetPreferences(&preferences);
        options.DoModal();
        state_->voice_.Apply();
    };
    if (state_->inputs_ != nullptr) {
        settings::Options options(settings, store, listRefresh, messages, state_->choice_,
                                  *state_->inputs_, &window);
        run(options);
        return;
    }
    settings::Options options(settings, store, listRefresh, messages, &window);
    run(options);
}

std::u16string ProgramInput::TakeVoiceProblem()
{
    return state_->voice_.TakeProblem();
}

settings::InputChoiceStore& ProgramInput::Choice()
{
    return state_->choice_;
}

} // namespace corvane::app
