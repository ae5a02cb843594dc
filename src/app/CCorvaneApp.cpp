#include "app/CCorvaneApp.h"

#include "app/CorvaneProgram.h"
#include "platform/AlsaCaptureDevice.h"
#include "platform/AlsaPlaybackDevice.h"
#include "platform/Clock.h"
#include "resources/ResourceIds.h"
#include "settings/SettingsStore.h"
#include "ui/Icons.h"
#include "ui/QtMessageBoxes.h"

#include <QApplication>

namespace corvane::app {

int CCorvaneApp::InitInstance(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    // Matches the installed org.corvane.Corvane.desktop, so desktops show the right name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.corvane.Corvane"));
    QApplication::setWindowIcon(ui::LoadIcon(res::IDR_MAINFRAME));

    ui::QtMessageBoxes messages;
    platform::AlsaCaptureDevice captureDevice;
    platform::SystemClock clock;
    // The sound goes in and out through ALSA's "default" device; player errors in a message box.
    library::PlayerServices player{{},
                                   [] { return std::make_unique<platform::AlsaPlaybackDevice>(); }};
    CorvaneProgram program(
        {captureDevice, clock, messages, settings::DefaultSettingsFolder(), std::move(player)});
    program.Window().DoModal();
    return 0;
}

} // namespace corvane::app
