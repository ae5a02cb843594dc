#pragma once

#include "settings/InputChoice.h"
#include "system/Result.h"

#include <string>

namespace corvane::settings {

// The program's one input choice and its file: read once at start, replaced at each Save of
// Options. Window thread only.
class InputChoiceStore {
public:
    explicit InputChoiceStore(std::string path = DefaultInputChoicePath());

    // At start-up: the choice of the file, or the default input (see LoadInputChoice).
    void Load();
    const InputChoice& Choice() const { return choice_; }
    const std::string& Path() const { return path_; }

    // Takes `choice` for the rest of the run and writes it. When the file cannot be written
    // the old file stays as it was and the Error gives the system's reason (the caller names
    // the file in its sentence).
    platform::Result<> Save(const InputChoice& choice);

private:
    std::string path_;
    InputChoice choice_;
};

} // namespace corvane::settings
