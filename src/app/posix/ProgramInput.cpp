#include "app/ProgramInput.h"

#include "recording/InputRouting.h"
#include "recording/RecordingController.h"
#include "settings/InputChoiceStore.h"
#include "settings/Options.h"

namespace corvane::app {

class ProgramInput::State {
public:
    explicit State(const InputServices& services)
        : inputs_(services.inputs),
          choice_(services.choicePath.empty() ? settings::DefaultInputChoicePath()
                                              : services.choicePath)
    {
    }

    platform::InputList* inputs_;
    settings::InputChoiceStore choice_;
    std::unique_ptr<recording::InputRouting> routing_; // only with the server's inputs
};

ProgramInput::ProgramInput(const InputServices& services,
                           recording::RecordingController& controller)
    : state_(std::make_unique<State>(services))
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
}

void ProgramInput::ShowOptions(settings::SettingsRecord& settings, settings::SettingsStore& store,
                               ui::RefreshRequest listRefresh, ui::MessageBoxes& messages,
                               ui::Dialog& window)
{
    if (state_->inputs_ != nullptr) {
        settings::Options options(settings, store, listRefresh, messages, state_->choice_,
                                  *state_->inputs_, &window);
        options.DoModal();
        return;
    }
    settings::Options options(settings, store, listRefresh, messages, &window);
    options.DoModal();
}

settings::InputChoiceStore& ProgramInput::Choice()
{
    return state_->choice_;
}

} // namespace corvane::app
