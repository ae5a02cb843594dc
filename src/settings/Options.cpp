#include "settings/Options.h"

#include "resources/ResourceIds.h"
#include "settings/BitrateText.h"
#include "settings/StorageFolderCheck.h"
#include "settings/TimeLimit.h"
#include "system/Text.h"
#include "system/UserFolders.h"

#include <optional>
#include <string>

namespace corvane::settings {
namespace {

// What the field texts are read into: 200 units with the terminator.
constexpr int kFieldUnits = 200;

} // namespace

Options::Options(SettingsRecord& settings, SettingsStore& store, ui::RefreshRequest listRefresh,
                 ui::MessageBoxes& messages, ui::Dialog* parent)
    : ui::Dialog(res::IDD_OPTIONS, parent), settings_(settings), store_(store),
      listRefresh_(listRefresh), messages_(messages), folderChooser_(&ui::SystemFolderChooser())
{
    OnCommand(res::IDC_FOLDER_BROWSE, [this] { BrowseForFolder(); });
    OnCommand(res::IDC_OPTIONS_SAVE, [this] { SaveOptions(); });
    OnCommand(res::IDC_OPTIONS_CANCEL, [this] { CloseOptions(); });
    OnCommand(res::IDCANCEL, [this] { CloseOptions(); });
}

Options::Options(SettingsRecord& settings, SettingsStore& store, ui::RefreshRequest listRefresh,
                 ui::MessageBoxes& messages, InputChoiceStore& inputChoice,
                 platform::InputList& inputs, ui::Dialog* parent)
    : Options(settings, store, listRefresh, messages, parent)
{
    inputRow_ = MakeInputRow(inputChoice, inputs);
}

Options::~Options() = default;

void Options::Warn(const std::string& what, const std::string& file, const std::string& reason,
                   const std::string& applies)
{
    messages_.Warn(this,
                   platform::Utf8ToUtf16("Could not save " + what + " to \"" + file +
                                         "\": " + reason + ". " + applies +
                                         " until the program ends. Check that the folder exists, "
                                         "can be written to and has free space, then save again."),
                   u"Options");
}

void Options::DoDataExchange()
{
    for (std::u16string_view choice : BitrateChoices) {
        ComboAddString(res::IDC_BITRATE_COMBO, choice);
    }
    const std::string bitrate = std::to_string(settings_.bitrateKbps);
    SetText(res::IDC_BITRATE_COMBO, std::u16string(bitrate.begin(), bitrate.end()));
    SetText(res::IDC_FOLDER_EDIT, settings_.StorageFolder());
    for (const TimeLimitChoice& choice : kTimeLimitChoices) {
        ComboAddString(res::IDC_TIME_LIMIT_COMBO, choice.text);
    }
    const std::int32_t limit =
        preferences_ != nullptr ? StoredTimeLimit(*preferences_) : kDefaultTimeLimitSeconds;
    SetText(res::IDC_TIME_LIMIT_COMBO, TimeLimitChoiceOf(limit).text);
    if (inputRow_ != nullptr) {
        inputRow_->Show();
    }
}

void Options::SaveOptions()
{
    // The folder is made and tried first: a folder that cannot hold recordings is never stored.
    const platform::Result<std::u16string> folder =
        PrepareStorageFolder(GetText(res::IDC_FOLDER_EDIT), platform::HomeFolder());
    if (!folder) {
        messages_.Warn(this, platform::Utf8ToUtf16(folder.message()), u"Options");
        return;
    }
    settings_.bitrateKbps = BitrateFromText(GetText(res::IDC_BITRATE_COMBO, kFieldUnits));
    settings_.SetStorageFolder(folder.value());
    const platform::Result<> saved = store_.SaveSettings();
    listRefresh_.Request();
    if (!saved) {
        Warn("the settings", store_.SettingsFilePath(), saved.message(), "The new settings apply");
    }
    SaveTimeLimitChoice();
    if (inputRow_ != nullptr) {
        inputRow_->Save();
    }
    if (voiceRow_ != nullptr) {
        voiceRow_->Save();
    }
    OnOK();
}

void Options::SaveTimeLimitChoice()
{
    if (preferences_ == nullptr) {
        return;
    }
    const std::u16string shown = GetText(res::IDC_TIME_LIMIT_COMBO);
    for (const TimeLimitChoice& choice : kTimeLimitChoices) {
        if (choice.text == shown && choice.seconds != StoredTimeLimit(*preferences_)) {
            if (const platform::Result<> saved = SaveTimeLimit(*preferences_, choice.seconds);
                !saved) {
                Warn("the time limit", preferences_->Path(), saved.message(),
                     "The new time limit applies");
            }
        }
    }
}

void Options::BrowseForFolder()
{
    const std::u16string start =
        FolderToBrowseFrom(GetText(res::IDC_FOLDER_EDIT), platform::HomeFolder());
    if (const std::optional<std::u16string> chosen =
            folderChooser_->ChooseFolder(this, start, kChooseFolderCaption)) {
        SetText(res::IDC_FOLDER_EDIT, *chosen);
    }
}

void Options::CloseOptions()
{
    OnCancel();
}

} // namespace corvane::settings
