#pragma once

#include "ui/Dialog.h"
#include "ui/MessageBoxes.h"
#include "ui/RefreshRequest.h"

#include <functional>
#include <string>
#include <utility>

namespace corvane::app {

// The main window (res::IDD_CORVANE_DIALOG): the recordings list res::IDC_RECORDINGS_LIST, the
// button res::IDC_RECORD_BUTTON "Start Record", the status label res::IDC_STATUS_LABEL (hidden),
// the menu res::IDR_MENU and the two one-second timers res::TIMER_REFRESH_LIST and
// res::TIMER_REFRESH_STATUS (status label); its icon is res::IDR_MAINFRAME. The program ends when
// it closes. Window thread only.
//
// The parts of the program that live elsewhere plug in through its hooks (SetHooks); an empty
// hook does nothing.
class CCorvaneDlg : public ui::Dialog {
public:
    // Each hook by what runs it (control, command and timer names in res::).
    struct Hooks {
        std::function<void()> loadSettings; // step 4 of the initialisation
        // IDC_RECORD_BUTTON, and ID_ITEMS_NEWRECORDING after its step
        std::function<void()> toggleRecording;
        std::function<void()> togglePause;          // IDC_PAUSE_BUTTON and ID_FILE_PAUSERECORDING
        std::function<void()> playSelected;         // user's selection change in the list
        std::function<void()> deleteSelected;       // ID_ITEMS_DELETEMP3
        std::function<void()> addMarker;            // ID_ITEMS_ADDMARKER
        std::function<void()> undoDelete;           // ID_ITEMS_UNDODELETE
        std::function<void()> renameSelected;       // ID_ITEMS_RENAMEMP3
        std::function<void()> copySelected;         // ID_ITEMS_COPY
        std::function<void()> showSelectedInFolder; // ID_ITEMS_SHOWINFOLDER
        std::function<void()> refreshRecordingList; // every tick of TIMER_REFRESH_LIST
        // ID_OPTIONS_OPTIONS (default: an empty IDD_OPTIONS dialog)
        std::function<void()> showOptions;
        std::function<void()> beforeClose; // every way of closing, before the window goes
        // every tick of TIMER_REFRESH_STATUS, before the label is set
        std::function<void()> statusTick;
        // The shared status text: read once a second into IDC_STATUS_LABEL, emptied at
        // start-up. Without these hooks the window keeps a text of its own.
        std::function<std::u16string()> readStatusText;
        std::function<void()> clearStatusText;
    };

    explicit CCorvaneDlg(ui::MessageBoxes& messages, ui::Dialog* parent = nullptr);

    // Replaces every hook; set them before DoModal/Create.
    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // `ListDirty`: 1 asks for a rebuild of the list; set at initialisation, cleared by the
    // rebuild (the list's refresh reads and clears it; others ask through ListRefresh()).
    int& ListDirty() { return ListDirty_; }
    ui::RefreshRequest ListRefresh() { return ui::RefreshRequest(ListDirty_); }
    // `TimersStarted`: set once the two timers have been started; they are never started twice.
    bool& TimersStarted() { return TimersStarted_; }

    // Handlers, by the command, control or timer (names in res::) that runs them.
    void ToggleRecording(); // IDC_RECORD_BUTTON
    // ID_ITEMS_NEWRECORDING: shows IDC_RECORD_BUTTON and IDC_STATUS_LABEL, then ToggleRecording
    void OnNewRecording();
    void PlaySelected();         // IDC_RECORDINGS_LIST
    void DeleteSelected();       // ID_ITEMS_DELETEMP3
    void UndoDelete();           // ID_ITEMS_UNDODELETE
    void RenameSelected();       // ID_ITEMS_RENAMEMP3
    void ShowAboutBox();         // ID_ABOUT_ABOUTCORVANE
    void ConfirmQuit();          // ID_FILE_QUITPROGRAM
    void ShowOptions();          // ID_OPTIONS_OPTIONS
    void RefreshRecordingList(); // TIMER_REFRESH_LIST
    void RefreshStatusLabel();   // TIMER_REFRESH_STATUS

    void OnOK() override;
    void OnCancel() override;

    ui::MessageBoxes& Messages() { return messages_; }
    std::u16string StatusText() const;

protected:
    bool OnInitDialog() override;
    void DoDataExchange() override;

private:
    void ClearStatusText();

    ui::MessageBoxes& messages_;
    Hooks hooks_;
    int ListDirty_ = 0;
    bool TimersStarted_ = false;
    std::u16string ownStatusText_;
};

} // namespace corvane::app
