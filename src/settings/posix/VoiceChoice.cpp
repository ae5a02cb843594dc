#include "settings/VoiceChoice.h"

#include "settings/posix/PreferenceFile.h"
#include "system/UserFolders.h"

#include <array>
#include <utility>

namespace corvane::settings {
namespace {

constexpr char kHeader[] = "# Corvane: voice start and background noise";

// The keys of the file and the options they hold.
std::array<std::pair<std::string_view, bool VoiceChoice::*>, 3> Keys()
{
    return {{{"start-on-speech=", &VoiceChoice::startOnSpeech},
             {"pause-after-silence=", &VoiceChoice::pauseAfterSilence},
             {"reduce-noise=", &VoiceChoice::reduceNoise}}};
}

} // namespace

std::string DefaultVoiceChoicePath()
{
    return platform::ConfigFolder() + "/corvane/voice";
}

VoiceChoice LoadVoiceChoice(const std::string& path)
{
    const auto lines = ReadPreferenceLines(path, kHeader);
    VoiceChoice choice;
    if (!lines) {
        return choice;
    }
    for (const std::string& line : *lines) {
        for (const auto& [key, option] : Keys()) {
            if (line.starts_with(key)) {
                const std::string_view value = std::string_view(line).substr(key.size());
                choice.*option = value == "1";
            }
        }
    }
    return choice;
}

platform::Result<> SaveVoiceChoice(const std::string& path, const VoiceChoice& choice)
{
    std::string text = std::string(kHeader) + "\n";
    for (const auto& [key, option] : Keys()) {
        text += std::string(key) + (choice.*option ? "1" : "0") + "\n";
    }
    return WritePreferenceFile(path, text);
}

} // namespace corvane::settings
