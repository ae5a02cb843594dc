#include "app/ProgramVoice.h"

#include "recording/RecordingController.h"
#include "recording/webrtc/VoiceTakeFilter.h"
#include "settings/Options.h"
#include "settings/VoiceChoice.h"
#include "system/Text.h"

#include <utility>

namespace corvane::app {

class ProgramVoice::State {
public:
    State(const std::string& path, recording::RecordingController& controller)
        : path_(path.empty() ? settings::DefaultVoiceChoicePath() : path), controller_(controller)
    {
    }

    std::string path_;
    settings::VoiceChoice voice_;
    recording::RecordingController& controller_;
    std::unique_ptr<recording::VoiceTakeFilter> filter_;
    std::string problem_; // not yet told
};

ProgramVoice::ProgramVoice(const std::string& path, recording::RecordingController& controller)
    : state_(std::make_unique<State>(path, controller))
{
}

ProgramVoice::~ProgramVoice() = default;

void ProgramVoice::Load()
{
    state_->voice_ = settings::LoadVoiceChoice(state_->path_);
    Apply();
}

void ProgramVoice::AddChoices(settings::Options& options)
{
    options.AddVoiceChoices(state_->voice_, state_->path_);
}

// The filter is made once, when first needed, and kept: a recording running meanwhile goes on
// with it.
void ProgramVoice::Apply()
{
    const settings::VoiceChoice& voice = state_->voice_;
    recording::TakeOptions options;
    options.startOnSpeech = voice.startOnSpeech;
    options.pauseAfterSeconds = voice.pauseAfterSilence ? settings::VoiceChoice::kPauseSeconds : 0;
    options.reduceNoise = voice.reduceNoise;
    if (options.Any() && state_->filter_ == nullptr) {
        auto made = recording::VoiceTakeFilter::Create(options);
        // Without the library's processing, recordings are made as they always were, and the
        // window says why.
        if (made) {
            state_->filter_ = std::move(made.value());
        } else {
            state_->problem_ = made.error().message;
        }
    }
    if (state_->filter_ != nullptr) {
        state_->filter_->SetOptions(options);
    }
    state_->controller_.SetTakeFilter(options.Any() ? state_->filter_.get() : nullptr);
}

std::u16string ProgramVoice::TakeProblem()
{
    const std::string problem = std::exchange(state_->problem_, std::string());
    if (problem.empty()) {
        return {};
    }
    return platform::Utf8ToUtf16("Speech start and noise reduction cannot run: " + problem +
                                 "\n\nRecordings are made without them. To stop this message, "
                                 "turn both options off in Options.");
}

} // namespace corvane::app
