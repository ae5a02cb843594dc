#include "app/CCorvaneDlg.h"

#include "app/CAboutDlg.h"
#include "resources/ResourceIds.h"

namespace corvane::app {
namespace {

void Run(const std::function<void()>& hook)
{
    if (hook) {
        hook();
    }
}

} // namespace

CCorvaneDlg::CCorvaneDlg(ui::MessageBoxes& messages, ui::Dialog* parent)
    : ui::Dialog(res::IDD_CORVANE_DIALOG, parent), messages_(messages)
{
    OnCommand(res::IDC_RECORD_BUTTON, [this] { ToggleRecording(); });
    OnCommand(res::IDC_PAUSE_BUTTON, [this] { Run(hooks_.togglePause); });
    OnCommand(res::ID_FILE_PAUSERECORDING, [this] { Run(hooks_.togglePause); });
    OnSelChange(res::IDC_RECORDINGS_LIST, [this] { PlaySelected(); });
    OnCommand(res::ID_ITEMS_NEWRECORDING, [this] { OnNewRecording(); });
    OnCommand(res::ID_ITEMS_DELETEMP3, [this] { DeleteSelected(); });
    OnCommand(res::ID_ITEMS_ADDMARKER, [this] {
        if (hooks_.addMarker) {
            hooks_.addMarker();
        }
    });
    OnCommand(res::ID_ITEMS_UNDODELETE, [this] { UndoDelete(); });
    OnCommand(res::ID_ITEMS_RENAMEMP3, [this] { RenameSelected(); });
    OnCommand(res::ID_ITEMS_COPY, [this] { Run(hooks_.copySelected); });
    OnCommand(res::ID_ITEMS_SHOWINFOLDER, [this] { Run(hooks_.showSelectedInFolder); });
    OnCommand(res::ID_ABOUT_ABOUTCORVANE, [this] { ShowAboutBox(); });
    OnCommand(res::ID_FILE_QUITPROGRAM, [this] { ConfirmQuit(); });
    OnCommand(res::ID_OPTIONS_OPTIONS, [this] { ShowOptions(); });
}

void CCorvaneDlg::DoDataExchange()
{
    SetMenu(res::IDR_MENU);
}

bool CCorvaneDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog(); // runs DoDataExchange: the menu bar is in place from here on
    // The system menu belongs to the window manager here, so no About item is added to it; the
    // About menu command shows the box.
    SetIcon(res::IDR_MAINFRAME);
    Run(hooks_.loadSettings);
    if (!TimersStarted_) {
        ClearStatusText();
        SetTimer(res::TIMER_REFRESH_LIST, 1000, [this] { RefreshRecordingList(); });
        SetTimer(res::TIMER_REFRESH_STATUS, 1000, [this] { RefreshStatusLabel(); });
        TimersStarted_ = true;
    }
    ListDirty_ = 1;
    return true; // focus to the first tab stop: list box 1001
}

void CCorvaneDlg::ToggleRecording()
{
    Run(hooks_.toggleRecording);
}

void CCorvaneDlg::OnNewRecording()
{
    ShowControl(res::IDC_RECORD_BUTTON, true);
    ShowControl(res::IDC_STATUS_LABEL, true);
    ToggleRecording();
}

void CCorvaneDlg::PlaySelected()
{
    Run(hooks_.playSelected);
}

void CCorvaneDlg::DeleteSelected()
{
    Run(hooks_.deleteSelected);
}

void CCorvaneDlg::UndoDelete()
{
    Run(hooks_.undoDelete);
}

void CCorvaneDlg::RenameSelected()
{
    Run(hooks_.renameSelected);
}

void CCorvaneDlg::RefreshRecordingList()
{
    Run(hooks_.refreshRecordingList);
}

void CCorvaneDlg::RefreshStatusLabel()
{
    Run(hooks_.statusTick);
    SetText(res::IDC_STATUS_LABEL, StatusText());
}

void CCorvaneDlg::ShowAboutBox()
{
    CAboutDlg about(this);
    about.DoModal();
}

void CCorvaneDlg::ConfirmQuit()
{
    if (messages_.AskYesNo(this, u"Are you sure?", u"Quit Program.", ui::Answer::Yes) ==
        ui::Answer::Yes) {
        OnOK();
    }
}

void CCorvaneDlg::ShowOptions()
{
    if (hooks_.showOptions) {
        hooks_.showOptions();
        return;
    }
    ui::Dialog options(res::IDD_OPTIONS, this);
    options.OnCommand(res::IDC_OPTIONS_CANCEL, [&options] { options.OnCancel(); });
    options.DoModal();
}

void CCorvaneDlg::OnOK()
{
    Run(hooks_.beforeClose);
    ui::Dialog::OnOK();
}

void CCorvaneDlg::OnCancel()
{
    Run(hooks_.beforeClose);
    ui::Dialog::OnCancel();
}

std::u16string CCorvaneDlg::StatusText() const
{
    return hooks_.readStatusText ? hooks_.readStatusText() : ownStatusText_;
}

void CCorvaneDlg::ClearStatusText()
{
    if (hooks_.clearStatusText) {
        hooks_.clearStatusText();
    } else {
        ownStatusText_.clear();
    }
}

} // namespace corvane::app
