#include "settings/InputChoiceStore.h"

#include <utility>

namespace corvane::settings {

InputChoiceStore::InputChoiceStore(std::string path) : path_(std::move(path)) {}

void InputChoiceStore::Load()
{
    choice_ = LoadInputChoice(path_);
}

platform::Result<> InputChoiceStore::Save(const InputChoice& choice)
{
    choice_ = choice;
    return SaveInputChoice(path_, choice_);
}

} // namespace corvane::settings
