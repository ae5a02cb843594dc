#pragma once

#include "settings/InputChoiceStore.h"
#include "settings/Preferences.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"
#include "settings/VoiceChoice.h"
#include "sound/SoundInput.h"
#include "ui/Dialog.h"
#include "ui/FolderChooser.h"
#include "ui/MessageBoxes.h"
#include "ui/RefreshRequest.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace corvane::settings {

// The Options dialog (res::IDD_OPTIONS): the bitrate in the combo box res::IDC_BITRATE_COMBO,
// typed or chosen from BitrateChoices, and the storage folder in the edit field
// res::IDC_FOLDER_EDIT. Save (res::IDC_OPTIONS_SAVE, the default button, so also Enter in either
// field) stores both in the record and in Settings.dat, creates the storage folder and asks for
// the list's rebuild (`listRefresh`); Cancel (res::IDC_OPTIONS_CANCEL), Escape and the caption's
// close button (res::IDCANCEL) close it and change nothing.
//
// Given the program's input choice and the system's inputs, it also shows an "Input" choice
// below the Time limit row and above Save and Cancel (between them in the tab order too): "Default input" first, then the inputs by
// their descriptions (the sound server's on Linux, the capture devices' names on Windows), the
// monitors of the outputs apart under "What the computer plays".
// The list follows the server while the dialog is open; while the list's popup is open it stands
// still, and takes the change in at the first look after the popup closes. A chosen input that
// is not connected stays listed, and chosen, as "(not connected)". Save stores the choice in its
// own file (a failure is told as for Settings.dat); Cancel keeps the old one.
//
// The "Time limit" row (res::IDC_TIME_LIMIT_COMBO, a drop-down list of kTimeLimitChoices) shows
// the limit stored in the preferences given to SetPreferences, and Save stores a changed one
// there (a failure is told as for Settings.dat); without preferences it shows the default and
// Save stores nothing.
//
// "Browse…" (res::IDC_FOLDER_BROWSE, beside the folder field) opens the folder chooser at the
// folder typed ("~" for the home folder; the nearest folder above it that exists, when it does
// not); the folder chosen replaces the field's text, and Cancel there leaves the field as it was.
// Nothing is stored before Save.
//
// Construct one for each opening and run it with DoModal(); every opening starts from the
// record as it is. `store` must be the store of `settings`; all references must outlive the
// dialog. Window thread only; the owner's timers keep running while it is open.
//
// The Input choice is built by the window system's side: with Qt Widgets (qt/OptionsInputRow.cpp,
// whose header reaches its widget) or Win32 (win32/OptionsInputRow.cpp).
class Options : public ui::Dialog {
public:
    // The texts of the bitrate list, in kbit/s, in the order shown.
    static constexpr std::array<std::u16string_view, 13> BitrateChoices{
        u"32",  u"40",  u"48",  u"56",  u"64",  u"80", u"96",
        u"112", u"128", u"160", u"192", u"224", u"256"};

    // The Input choice's texts; "&" marks the label's mnemonic, which goes to the list.
    static constexpr std::u16string_view kInputLabel = u"&Input";
    static constexpr std::u16string_view kDefaultInput = u"Default input";
    static constexpr std::u16string_view kMonitorsHeading = u"What the computer plays";
    static constexpr std::u16string_view kNotConnected = u" (not connected)";
    // How often the list of inputs is compared with the server's, in milliseconds.
    static constexpr int kInputRefreshMs = 250;

    Options(SettingsRecord& settings, SettingsStore& store, ui::RefreshRequest listRefresh,
            ui::MessageBoxes& messages, ui::Dialog* parent = nullptr);
    // With the Input choice over `inputChoice` and `inputs`.
    Options(SettingsRecord& settings, SettingsStore& store, ui::RefreshRequest listRefresh,
            ui::MessageBoxes& messages, InputChoiceStore& inputChoice, platform::InputList& inputs,
            ui::Dialog* parent = nullptr);
    ~Options() override;

    // The preferences whose time limit the dialog shows and saves; call before DoModal.
    void SetPreferences(Preferences* preferences) { preferences_ = preferences; }
    // The chooser that "Browse…" asks: the window system's unless another is given; it must
    // outlive the dialog.
    void SetFolderChooser(ui::FolderChooser& chooser) { folderChooser_ = &chooser; }
    // The chooser's caption.
    static constexpr std::u16string_view kChooseFolderCaption = u"Storage Folder";
    // The voice options' texts.
    static constexpr std::u16string_view kStartOnSpeech = u"Start when speech begins";
    static constexpr std::u16string_view kPauseAfterSilence =
        u"and pause after 5 seconds of silence";
    static constexpr std::u16string_view kReduceNoise = u"Reduce background noise";

    // Adds the voice options below the Input choice, above Save and Cancel (Qt Widgets only; a build without voice
    // start has none): check boxes for `choice`, the pause only while the start is checked. Save
    // stores them in `choice` and in the file `path` (a failure is told as for Settings.dat);
    // Cancel keeps the old ones. Before DoModal.
    void AddVoiceChoices(VoiceChoice& choice, std::string path);

    // Save: first prepares the folder as typed (PrepareStorageFolder: "~" for the home folder,
    // missing levels made, tried for writing); when it is refused (too long for the record, a
    // file in the way, not writable) a warning says why and the dialog stays open with nothing
    // stored. Otherwise takes the bitrate text as a number (BitrateFromText) and the folder
    // into the record; writes Settings.dat; asks for the list's rebuild; closes with 1. When the
    // file cannot be written the new values still hold for the run, the old file is left as it
    // was, and a warning tells the user why before the dialog closes.
    void SaveOptions();
    // Cancel, Escape, close button: closes with 2; record and file stay as they were, and no
    // rebuild of the list is asked for.
    void CloseOptions();
    // "Browse…": the chooser, and the folder chosen into the field.
    void BrowseForFolder();

protected:
    // Fills the bitrate list and shows the current values: the bitrate in decimal in the
    // combo box's field with no item selected, the folder as stored.
    void DoDataExchange() override;

public:
    // The Input choice's row above Save and Cancel, made by the window system's side.
    class InputRow {
    public:
        virtual ~InputRow() = default;
        // Fills the list and follows the server from now on, while the dialog is open.
        virtual void Show() = 0;
        // Stores the choice shown (a failure is warned of).
        virtual void Save() = 0;
    };
    // The Input choice's row, or nullptr without one; for the window system's side only.
    InputRow* InputChoiceRow() const { return inputRow_.get(); }

private:
    friend class OptionsInputRow;
    friend class OptionsVoiceRow;

    // The voice options' row.
    class VoiceRow {
    public:
        virtual ~VoiceRow() = default;
        virtual void Save() = 0;
    };

    void SaveTimeLimitChoice();
    void Warn(const std::string& what, const std::string& file, const std::string& reason,
              const std::string& applies);
    // The window system's Input row (qt/ or win32/).
    std::unique_ptr<InputRow> MakeInputRow(InputChoiceStore& inputChoice,
                                           platform::InputList& inputs);

    SettingsRecord& settings_;
    SettingsStore& store_;
    const ui::RefreshRequest listRefresh_;
    ui::MessageBoxes& messages_;
    std::unique_ptr<InputRow> inputRow_; // none without the Input choice
    Preferences* preferences_ = nullptr;
    ui::FolderChooser* folderChooser_;
    std::unique_ptr<VoiceRow> voiceRow_; // none without the voice options
};

} // namespace corvane::settings
