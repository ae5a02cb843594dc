#include "library/Player.h"
#include "library/win32/Win32Player.h"
#include "ui/win32/Win32Dialog.h"

namespace corvane::library {

std::unique_ptr<Player> OpenPlayer(ui::Dialog& window, const std::string& path,
                                   PlayerServices services)
{
    Win32Player::Placement placement;
    placement.attach = [&window](HWND strip, int height) {
        ui::win32::SetBottomStrip(window, strip, height, true);
    };
    placement.detach = [&window] { ui::win32::SetBottomStrip(window, nullptr, 0); };
    return Win32Player::Create(ui::win32::DialogHandle(window), &window, path, std::move(services),
                               std::move(placement));
}

} // namespace corvane::library
