#include "app/CCorvaneApp.h"

#include "app/CorvaneProgram.h"
#include "settings/SettingsStore.h"
#include "sound/winmm/WinMmCaptureDevice.h"
#include "sound/winmm/WinMmPlaybackDevice.h"
#include "system/Clock.h"
#include "ui/win32/Win32MessageBoxes.h"

#include <windows.h>
// Needs windows.h before it.
#include <commctrl.h>

namespace corvane::app {

int CCorvaneApp::InitInstance(int argc, char** argv)
{
    (void)argc; // the program takes no arguments
    (void)argv;
    // Every control class the windows use (list, buttons, trackbar, progress bar), in version 6
    // of the common controls, which the program's manifest asks for.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);

    ui::Win32MessageBoxes messages;
    // The sound comes in and goes out through the system's default devices (the wave mapper);
    // Windows chooses the input, so Options offers no Input row.
    platform::WinMmCaptureDevice capture;
    platform::SystemClock clock;
    library::PlayerServices player;
    player.messages = &messages;
    player.makeDevice = [] { return std::make_unique<platform::WinMmPlaybackDevice>(); };
    CorvaneProgram program(
        {capture, clock, messages, settings::DefaultSettingsFolder(), std::move(player), {}});
    return program.Run();
}

} // namespace corvane::app
