#include "app/CCorvaneApp.h"

#include "app/CorvaneProgram.h"
#include "library/win32/Win32FileShell.h"
#include "settings/SettingsStore.h"
#include "sound/winmm/MmDeviceInputList.h"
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
    // The sound comes in through wave-in, from the capture device chosen in Options among the
    // system's (or the system's default input), and goes out through the default output.
    platform::WinMmCaptureDevice capture;
    platform::MmDeviceInputList inputs;
    platform::SystemClock clock;
    library::PlayerServices player;
    player.messages = &messages;
    player.makeDevice = [] { return std::make_unique<platform::WinMmPlaybackDevice>(); };
    library::Win32FileShell fileShell;
    CorvaneProgram program(
        {capture,
         clock,
         messages,
         settings::DefaultSettingsFolder(),
         std::move(player),
         {&inputs,
          [&capture](const std::string& endpoint) { capture.SetSource(endpoint); },
          {},
          {}},
         {},
         &fileShell});
    return program.Run();
}

} // namespace corvane::app
