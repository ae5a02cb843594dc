#include "app/CCorvaneApp.h"

#include "app/CorvaneProgram.h"
#include "platform/AlsaCaptureDevice.h"
#include "platform/Clock.h"
#include "resources/ResourceIds.h"
#include "settings/SettingsStore.h"
#include "ui/Icons.h"
#include "ui/QtMessageBoxes.h"

#include <QApplication>

namespace corvane {

int CCorvaneApp::InitInstance(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
    // Matches the installed corvane.desktop, so desktops show the right name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));
    QApplication::setWindowIcon(ui::LoadIcon(res::IDR_MAINFRAME));

    ui::QtMessageBoxes messages;
    platform::AlsaCaptureDevice captureDevice;
    platform::SystemClock clock;
    CorvaneProgram program({captureDevice, clock, messages, settings::DefaultSettingsFolder()});
    program.Window().DoModal();
    return 0;
}

} // namespace corvane
