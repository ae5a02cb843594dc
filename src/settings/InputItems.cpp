#include "settings/InputItems.h"

#include "settings/Options.h"
#include "system/Text.h"

#include <map>

namespace corvane::settings {

InputItems MakeInputItems(const std::vector<platform::SoundInput>& inputs,
                          const InputChoice& chosen)
{
    InputItems list;
    list.items.push_back({platform::Utf16ToUtf8(Options::kDefaultInput), {}, false, {}});
    bool found = chosen.IsDefault();
    bool headed = false;
    std::map<std::string, int> sameDescription;
    for (const platform::SoundInput& input : inputs) {
        ++sameDescription[input.description];
    }
    for (const platform::SoundInput& input : inputs) {
        if (input.monitor && !headed) {
            list.items.push_back({platform::Utf16ToUtf8(Options::kMonitorsHeading), {}, true, {}});
            headed = true;
        }
        const std::string shown = sameDescription[input.description] > 1
                                      ? input.description + " (" + input.name + ")"
                                      : input.description;
        list.items.push_back({shown, input.name, false, input.description});
        if (input.name == chosen.name) {
            list.selected = list.items.size() - 1;
            found = true;
        }
    }
    if (!found) {
        // Unplugged since it was chosen: it stays the choice for when it returns.
        const std::string& shown = chosen.description.empty() ? chosen.name : chosen.description;
        list.items.push_back({shown + platform::Utf16ToUtf8(Options::kNotConnected), chosen.name,
                              false, chosen.description});
        list.selected = list.items.size() - 1;
    }
    return list;
}

InputChoice ChoiceOf(const InputItem& item, const InputChoice& chosen)
{
    if (item.name.empty()) {
        return {};
    }
    if (item.name == chosen.name) {
        return chosen;
    }
    return {item.name, item.description};
}

} // namespace corvane::settings
