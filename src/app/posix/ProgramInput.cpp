#include "app/ProgramInput.h"

#include "recording/InputRouting.h"
#include "recording/RecordingController.h"
#include "recording/webrtc/VoiceTakeFilter.h"
#include "settings/InputChoiceStore.h"
#include "settings/Options.h"
#include "settings/VoiceChoice.h"
#include "system/Text.h"

#include <utility>

namespace corvane::app {

class ProgramInput::State {
public:
    State(const InputServices& services, recording::RecordingController& controller)
        : inputs_(services.inputs),
          choice_(services.choicePath.empty() ? settings::DefaultInputChoicePath()
                                              : services.choicePath),
          voicePath_(services.voicePath.empty() ? settings::DefaultVoiceChoicePath()
                                                : services.voicePath),
          controller_(controller)
    {
    }

    // Hands the voice options to the controller for the next recordings. The filter is made
    // once, when first needed, and kept: a recording running meanwhile goes on with it.
    void ApplyVoice()
    {
        recording::TakeOptions options;
        options.startOnSpeech = voice_.startOnSpeech;
        options.pauseAfterSeconds =
            voice_.pauseAfterSilence ? settings::VoiceChoice::kPauseSeconds : 0;
        options.reduceNoise = voice_.reduceNoise;
        if (options.Any() && filter_ == nullptr) {
            auto made = recording::VoiceTakeFilter::Create(options);
            // Without the library's processing, recordings are made as they always were, and
            // the window says why.
            if (made) {
                filter_ = std::move(made.value());
            } else {
                voiceProblem_ = made.error().message;
            }
        }
        if (filter_ != nullptr) {
            filter_->SetOptions(options);
        }
        controller_.SetTakeFilter(options.Any() ? filter_.get() : nullptr);
    }

    platform::InputList* inputs_;
    settings::InputChoiceStore choice_;
    std::unique_ptr<recording::InputRouting> routing_; // only with the server's inputs
    std::string voicePath_;
    settings::VoiceChoice voice_;
    recording::RecordingController& controller_;
    std::unique_ptr<recording::VoiceTakeFilter> filter_;
    std::string voiceProblem_; // not yet told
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
    state_->voice_ = settings::LoadVoiceChoice(state_->voicePath_);
    state_->ApplyVoice();
}

void ProgramInput::ShowOptions(settings::SettingsRecord& settings, settings::SettingsStore& store,
                               settings::Preferences& preferences, ui::RefreshRequest listRefresh,
                               ui::MessageBoxes& messages, ui::Dialog& window)
{
    const auto run = [&](settings::Options& options) {
        options.AddVoiceChoices(state_->voice_, state_->voicePath_);
        options.SetPreferences(&preferences);
        options.DoModal();
        state_->ApplyVoice();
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
    const std::string problem = std::exchange(state_->voiceProblem_, std::string());
    if (problem.empty()) {
        return {};
    }
    return platform::Utf8ToUtf16("Speech start and noise reduction cannot run: " + problem +
                                 "\n\nRecordings are made without them. To stop this message, "
                                 "turn both options off in Options.");
}

settings::InputChoiceStore& ProgramInput::Choice()
{
    return state_->choice_;
}

} // namespace corvane::app
