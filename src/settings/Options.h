#pragma once

#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"
#include "ui/Dialog.h"
#include "ui/MessageBoxes.h"

#include <array>
#include <string_view>

namespace corvane::settings {

// The Options dialog (res::IDD_OPTIONS): the bitrate in the combo box res::IDC_BITRATE_COMBO,
// typed or chosen from BitrateChoices, and the storage folder in the edit field
// res::IDC_FOLDER_EDIT. Save (res::IDC_OPTIONS_SAVE, the default button, so also Enter in either
// field) stores both in the record and in Settings.dat, creates the storage folder and sets
// `listDirty`; Cancel (res::IDC_OPTIONS_CANCEL), Escape and the caption's close button
// (res::IDCANCEL) close it and change nothing.
//
// Construct one for each opening and run it with DoModal(); every opening starts from the
// record as it is. `store` must be the store of `settings`; all references must outlive the
// dialog. Window thread only; the owner's timers keep running while it is open.
class Options : public ui::Dialog {
public:
    // The texts of the bitrate list, in kbit/s, in the order shown.
    static constexpr std::array<std::u16string_view, 13> BitrateChoices{
        u"32",  u"40",  u"48",  u"56",  u"64",  u"80", u"96",
        u"112", u"128", u"160", u"192", u"224", u"256"};

    Options(SettingsRecord& settings, SettingsStore& store, int& listDirty,
            ui::MessageBoxes& messages, QWidget* parent = nullptr);

    // Save: takes the bitrate text as a number (BitrateFromText) and the folder as typed, cut
    // to 199 units, into the record; writes Settings.dat and creates the folder; sets
    // `listDirty` to 1; closes with 1. When the file cannot be written the new values still
    // hold for the run, the old file is left as it was, and a warning tells the user why before
    // the dialog closes.
    void SaveOptions();
    // Cancel, Escape, close button: closes with 2; record, file and `listDirty` stay as they were.
    void CloseOptions();

protected:
    // Fills the bitrate list and shows the current values: the bitrate in decimal in the
    // combo box's field with no item selected, the folder as stored.
    void DoDataExchange() override;

private:
    SettingsRecord& settings_;
    SettingsStore& store_;
    int& listDirty_;
    ui::MessageBoxes& messages_;
};

} // namespace corvane::settings
