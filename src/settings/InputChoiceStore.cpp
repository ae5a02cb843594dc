#include "settings/InputChoiceStore.h"

#include <utility>

namespace corvane {

InputChoiceStore::InputChoiceStore(std::string path) : path_(std::move(path)) {}

void InputChoiceStore::Load()
{
    choice_ = LoadInputChoice(path_);
}

SettingsSaveResult InputChoiceStore::Save(const InputChoice& choice)
{
    choice_ = choice;
    const platform::Result<> saved = SaveInputChoice(path_, choice_);
    if (saved) {
        return {true, {}};
    }
    return {false, "Could not save the choice of input to \"" + path_ + "\": " + saved.message() +
                       ". The new choice applies until the program ends. Check that the folder "
                       "can be written to and has free space, then save again."};
}

} // namespace corvane
