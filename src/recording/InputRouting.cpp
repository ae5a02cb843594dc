#include "recording/InputRouting.h"

#include "system/Text.h"

#include <algorithm>
#include <utility>

namespace corvane::recording {

InputRouting::InputRouting(const settings::InputChoiceStore& choice, platform::InputList& inputs,
                           std::function<void(const std::string&)> selectSource)
    : choice_(choice), inputs_(inputs), selectSource_(std::move(selectSource))
{
}

std::u16string InputRouting::PrepareRecording()
{
    const settings::InputChoice& chosen = choice_.Choice();
    if (chosen.IsDefault()) {
        if (selectSource_) {
            selectSource_({});
        }
        return {};
    }
    if (selectSource_) {
        inputs_.Follow();
        const std::vector<platform::SoundInput> inputs = inputs_.Inputs();
        const auto has = [&](const std::string& name) {
            return std::find_if(
                inputs.begin(), inputs.end(),
                [&](const platform::SoundInput& each) { return each.name == name; });
        };
        if (has(chosen.name) != inputs.end()) {
            selectSource_(chosen.name);
            return {};
        }
        selectSource_({});
        const auto fallback = has(inputs_.DefaultName());
        const std::string chosenName =
            chosen.description.empty() ? chosen.name : chosen.description;
        const std::string defaultName =
            fallback != inputs.end() ? " (\"" + fallback->description + "\")" : std::string();
        return platform::Utf8ToUtf16("The chosen input \"" + chosenName +
                                     "\" is not connected, so this recording is from the default "
                                     "input" +
                                     defaultName +
                                     ". Once it is connected again, the next recording uses it.");
    }
    const std::string chosenName = chosen.description.empty() ? chosen.name : chosen.description;
    return platform::Utf8ToUtf16("The chosen input \"" + chosenName +
                                 "\" needs the sound server, which was not running when Corvane "
                                 "started, so this recording is from the system's default input.");
}

} // namespace corvane::recording
