#include "app/CCorvaneApp.h"

#include "app/CorvaneProgram.h"
#include "library/qt/QtFileShell.h"
#include "resources/ResourceIds.h"
#include "settings/SettingsStore.h"
#include "sound/alsa/AlsaCaptureDevice.h"
#include "sound/alsa/AlsaPlaybackDevice.h"
#include "sound/pulse/PulseCaptureDevice.h"
#include "sound/pulse/PulseConnection.h"
#include "sound/pulse/PulseInputList.h"
#include "system/Clock.h"
#include "ui/qt/Icons.h"
#include "ui/qt/QtMessageBoxes.h"

#include <QApplication>

namespace corvane::app {
namespace {

// The sound input and the inputs it can be pointed at.
struct CaptureBackend {
    std::unique_ptr<platform::CaptureDevice> device;
    std::unique_ptr<platform::InputList> inputs;
    std::function<void(const std::string&)> selectSource;
};

// The one place where the capture backend is chosen: the sound server's own protocol when a
// server (PulseAudio, or PipeWire's PulseAudio service) answers at start-up, so that any of its
// inputs can be recorded; otherwise ALSA's "default", and the default input only.
CaptureBackend ChooseCaptureBackend()
{
    CaptureBackend backend;
    if (platform::PulseConnection::ServerAnswers(std::chrono::seconds(2))) {
        auto device = std::make_unique<platform::PulseCaptureDevice>();
        backend.selectSource = [pulse = device.get()](const std::string& source) {
            pulse->SetSource(source);
        };
        backend.device = std::move(device);
        backend.inputs = std::make_unique<platform::PulseInputList>();
    } else {
        backend.device = std::make_unique<platform::AlsaCaptureDevice>();
        backend.inputs = std::make_unique<platform::NoInputList>();
    }
    return backend;
}

} // namespace

int CCorvaneApp::InitInstance(int argc, char** argv)
{
    // On X11 the window's changes reach the display through its socket, not shared memory
    // (unless the user has chosen otherwise). They are small (the level meter's, ten a second
    // while recording), and with shared memory each paint first waits for the display to answer.
    // The display connection reads the choice as the application starts; programs started from
    // here (a file manager) keep their own.
    const bool socketOnly = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (socketOnly) {
        qputenv("QT_XCB_NO_MITSHM", "1");
    }
    QApplication app(argc, argv);
    if (socketOnly) {
        qunsetenv("QT_XCB_NO_MITSHM");
    }
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    // Matches the installed org.corvane.Corvane.desktop, so desktops show the right name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvane.Corvane"));
    QApplication::setWindowIcon(ui::LoadIcon(res::IDR_MAINFRAME));

    ui::QtMessageBoxes messages;
    CaptureBackend capture = ChooseCaptureBackend();
    platform::SystemClock clock;
    // The sound goes in and out through ALSA's "default" device.
    library::PlayerServices player;
    player.messages = &messages;
    player.makeDevice = [] { return std::make_unique<platform::AlsaPlaybackDevice>(); };
    library::QtFileShell fileShell; // the desktop's session bus
    CorvaneProgram program({*capture.device,
                            clock,
                            messages,
                            settings::DefaultSettingsFolder(),
                            std::move(player),
                            {capture.inputs.get(), capture.selectSource, {}, {}},
                            {},
                            &fileShell});
    return program.Run();
}

} // namespace corvane::app
