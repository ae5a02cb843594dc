#include "app/CorvaneProgram.h"

#include "settings/Options.h"
#include "system/Text.h"

namespace corvane::app {

CorvaneProgram::CorvaneProgram(ProgramServices services)
    : services_(std::move(services)), store_(services_.settingsFolder, settings_),
#ifndef _WIN32
      inputChoice_(services_.input.choicePath.empty() ? settings::DefaultInputChoicePath()
                                                      : services_.input.choicePath),
#endif
      window_(services_.messages), library_(window_, services_.messages, settings_,
                                            window_.ListDirty, services_.player, services_.clock),
      recorder_(services_.captureDevice, status_, [this] { library_.ClosePlayer(); }),
      controller_(window_, services_.messages, recorder_, status_, settings_, window_.ListDirty,
                  services_.clock),
      indicators_(window_, recorder_, controller_),
      unshown_(services_.settingsFolder + "Unshown messages.txt")
{
#ifndef _WIN32
    if (services_.input.inputs != nullptr) {
        inputRouting_ = std::make_unique<recording::InputRouting>(
            inputChoice_, *services_.input.inputs, services_.input.selectSource);
        controller_.SetInputRouting(inputRouting_.get());
    }
#endif
    CCorvaneDlg::Hooks& hooks = window_.hooks;
    hooks.loadSettings = [this] {
        store_.LoadSettings();
#ifndef _WIN32
        inputChoice_.Load();
#endif
        // Once the window is up and before the first tick of the list: a recording that a
        // crash interrupted is converted, and appears with the first list.
        window_.Post([this] {
            ShowUnshownMessages();
            controller_.RecoverLeftoverRecording();
        });
    };
    hooks.toggleRecording = [this] {
        controller_.ToggleRecording();
        indicators_.Refresh();
    };
    hooks.refreshRecordingList = [this] { library_.RefreshRecordingList(); };
    hooks.playSelected = [this] { library_.PlaySelected(); };
    hooks.deleteSelected = [this] { library_.DeleteSelected(); };
    hooks.showOptions = [this] { ShowOptions(); };
    hooks.beforeClose = [this] { controller_.FinishBeforeExit(); };
    hooks.statusTick = [this] { controller_.CheckCapture(); };
    hooks.readStatusText = [this] { return status_.Get(); };
    hooks.clearStatusText = [this] { status_.Set(u""); };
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

void CorvaneProgram::ShowOptions()
{
#ifndef _WIN32
    if (services_.input.inputs != nullptr) {
        settings::Options options(settings_, store_, window_.ListDirty, services_.messages,
                                  inputChoice_, *services_.input.inputs, &window_);
        options.DoModal();
        return;
    }
#endif
    settings::Options options(settings_, store_, window_.ListDirty, services_.messages, &window_);
    options.DoModal();
}

} // namespace corvane::app
