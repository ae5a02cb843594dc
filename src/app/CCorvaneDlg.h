#pragma once

#include "ui/Dialog.h"
#include "ui/MessageBoxes.h"

#include <QIcon>
#include <functional>
#include <string>

namespace corvane::app {

// The main window (dialog 102): recordings list 1001, button 1000 "Start Record", status label
// 1005 (hidden), menu 130 and the two one-second timers 1002 (list refresh) and 1029 (status
// label). The program ends when it closes. Window thread only.
//
// The parts of the program that live elsewhere plug in through `hooks`; an empty hook does
// nothing. Set them before DoModal/Create.
class CCorvaneDlg : public ui::Dialog {
public:
    struct Hooks {
        std::function<void()> loadSettings;         // step 4 of the initialisation
        std::function<void()> toggleRecording;      // button 1000, and New Recording after its step
        std::function<void()> playSelected;         // user's selection change in list 1001
        std::function<void()> deleteSelected;       // menu command 32772
        std::function<void()> refreshRecordingList; // every tick of timer 1002
        std::function<void()> showOptions; // menu command 32779 (default: an empty dialog 131)
        std::function<void()> beforeClose; // every way of closing, before the window goes
        std::function<void()> statusTick;  // every tick of timer 1029, before the label is set
        // The shared status text: read once a second into label 1005, emptied at start-up. Without
        // these hooks the window keeps a text of its own.
        std::function<std::u16string()> readStatusText;
        std::function<void()> clearStatusText;
    };

    explicit CCorvaneDlg(ui::MessageBoxes& messages, QWidget* parent = nullptr);

    Hooks hooks;
    // 1 asks for a rebuild of the list; set at initialisation, cleared by the rebuild.
    int ListDirty = 0;
    // Set once the two timers have been started; they are never started twice.
    bool TimersStarted = false;
    // Icon 128: the window's icon.
    QIcon WindowIcon;

    // Handlers, by the command, control or timer that runs them.
    void ToggleRecording();      // 1000
    void OnNewRecording();       // 32771: shows 1000 and 1005, then ToggleRecording
    void PlaySelected();         // 1001
    void DeleteSelected();       // 32772
    void ShowAboutBox();         // 32773
    void ConfirmQuit();          // 32777
    void ShowOptions();          // 32779
    void RefreshRecordingList(); // timer 1002
    void RefreshStatusLabel();   // timer 1029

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
    std::u16string ownStatusText_;
};

} // namespace corvane::app
