#include "app/CorvaneProgram.h"

#include "system/Text.h"

namespace corvane::app {

CorvaneProgram::CorvaneProgram(ProgramServices services)
    : services_(std::move(services)), store_(services_.settingsFolder, settings_),
      preferences_(services_.preferencesPath.empty() ? settings::DefaultPreferencesPath()
                                                     : services_.preferencesPath),
      window_(services_.messages),
      library_(window_, services_.messages, settings_, window_.ListDirty(), services_.player,
               services_.clock, services_.fileShell),
      recorder_(services_.captureDevice, status_, [this] { library_.ClosePlayer(); }),
      controller_(window_, services_.messages, recorder_, status_, settings_, window_.ListRefresh(),
                  services_.clock),
      input_(services_.input, controller_), indicators_(window_, recorder_, controller_),
      unshown_(services_.settingsFolder + "Unshown messages.txt")
{
    controller_.SetPreferences(&preferences_);
    CCorvaneDlg::Hooks hooks;
    hooks.loadSettings = [this] {
        store_.LoadSettings();
        preferences_.Load();
        input_.Load();
        controller_.ShowPauseState(); // the menu bar is in place: nothing to pause yet
        // Once the window is up and before the first tick of the list: a recording that a
        // crash interrupted is converted, and appears with the first list.
        window_.Post([this] {
            ShowUnshownMessages();
            ShowVoiceProblem();
            controller_.RecoverLeftoverRecording();
        });
    };
    hooks.toggleRecording = [this] {
        controller_.ToggleRecording();
        indicators_.Refresh();
    };
    hooks.togglePause = [this] {
        controller_.TogglePause();
        indicators_.Refresh();
    };
    hooks.refreshRecordingList = [this] { library_.RefreshRecordingList(); };
    hooks.playSelected = [this] { library_.PlaySelected(); };
    hooks.deleteSelected = [this] { library_.DeleteSelected(); };
    // While recording, the moment recorded; otherwise the player's position.
    hooks.addMarker = [this] {
        if (!controller_.AddMarker()) {
            library_.AddMarker();
        }
    };
    hooks.undoDelete = [this] { library_.UndoDelete(); };
    hooks.renameSelected = [this] { library_.RenameSelected(); };
    hooks.copySelected = [this] { library_.CopySelected(); };
    hooks.showSelectedInFolder = [this] { library_.ShowSelectedInFolder(); };
    hooks.showOptions = [this] {
        input_.ShowOptions(settings_, store_, preferences_, window_.ListRefresh(),
                           services_.messages, window_);
        ShowVoiceProblem();
    };
    hooks.beforeClose = [this] { controller_.FinishBeforeExit(); };
    hooks.statusTick = [this] { controller_.CheckCapture(); };
    hooks.readStatusText = [this] { return status_.Get(); };
    hooks.clearStatusText = [this] { status_.Set(u""); };
    window_.SetHooks(std::move(hooks));
}

CorvaneProgram::~CorvaneProgram()
{
    controller_.FinishBeforeExit();
}

void CorvaneProgram::FinishUnattended()
{
    controller_.FinishUnattended([this](const std::string& text) { unshown_.Add(text); });
}

void CorvaneProgram::ShowUnshownMessages()
{
    const std::string text = unshown_.Take();
    if (!text.empty()) {
        services_.messages.Warn(&window_,
                                platform::Utf8ToUtf16("When Corvane last ended, it was ended "
                                                      "from outside while it saved a recording, "
                                                      "and had this to say:\n\n" +
                                                      text),
                                u"Corvane(c)");
    }
}

void CorvaneProgram::ShowVoiceProblem()
{
    const std::u16string problem = input_.TakeVoiceProblem();
    if (!problem.empty()) {
        services_.messages.Warn(&window_, problem, u"Corvane(c)");
    }
}

} // namespace corvane::app
