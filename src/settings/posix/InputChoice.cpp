#include "settings/InputChoice.h"

#include "settings/posix/PreferenceFile.h"
#include "system/UserFolders.h"

namespace corvane::settings {
namespace {

constexpr char kHeader[] = "# Corvane: the sound input to record from";
constexpr char kSourceKey[] = "source=";
constexpr char kDescriptionKey[] = "description=";

} // namespace

std::string DefaultInputChoicePath()
{
    return platform::ConfigFolder() + "/corvane/input";
}

InputChoice LoadInputChoice(const std::string& path)
{
    const std::optional<std::vector<std::string>> lines = ReadPreferenceLines(path, kHeader);
    if (!lines) {
        return {};
    }
    InputChoice choice;
    bool haveSource = false;
    for (const std::string& line : *lines) {
        if (line.starts_with(kSourceKey)) {
            choice.name = line.substr(sizeof kSourceKey - 1);
            haveSource = true;
        } else if (line.starts_with(kDescriptionKey)) {
            choice.description = line.substr(sizeof kDescriptionKey - 1);
        }
    }
    if (!haveSource || choice.name.empty()) {
        return {};
    }
    return choice;
}

platform::Result<> SaveInputChoice(const std::string& path, const InputChoice& choice)
{
    const std::string text = std::string(kHeader) + "\n" + kSourceKey + OneLine(choice.name) +
                             "\n" + kDescriptionKey + OneLine(choice.description) + "\n";
    return WritePreferenceFile(path, text);
}

} // namespace corvane::settings
