/*
 * Gives Win32 callers access to the window behind a dialog and runs waiting messages. The
 * accessors pass straight to the dialog's DialogWindow; DialogOf goes the other way, from a handle
 * to its dialog. ProcessMessages offers messages to PreTranslateMessage first and dispatches those
 * it did not handle.
 */
#include "ui/win32/Win32Dialog.h"

#include "ui/Dialog.h"
#include "ui/win32/DialogWindow.h"

namespace corvane::ui::win32 {

HWND DialogHandle(const Dialog& dialog)
{
    return dialog.Window().Handle();
}

Dialog* DialogOf(HWND hwnd)
{
    const DialogWindow* window = DialogWindow::FromHandle(hwnd);
    return window != nullptr ? &window->Owner() : nullptr;
}

HWND ControlHandle(const Dialog& dialog, int id)
{
    return dialog.Window().Control(id);
}

HFONT DialogFont(const Dialog& dialog)
{
    return dialog.Window().Font();
}

RECT DialogUnitsToPixels(const Dialog& dialog, int x, int y, int cx, int cy)
{
    return dialog.Window().DialogUnitsToPixels(x, y, cx, cy);
}

void SetBottomStrip(Dialog& dialog, HWND strip, int heightPixels, bool takesSpace)
{
    dialog.Window().SetBottomStrip(strip, heightPixels, takesSpace);
}

bool PreTranslateMessage(MSG& message)
{
    // A message posted to the thread belongs to no window, hence to no dialog.
    if (message.hwnd == nullptr) {
        return false;
    }
    DialogWindow* window = DialogWindow::FromHandle(::GetAncestor(message.hwnd, GA_ROOT));
    return window != nullptr && window->PreTranslate(message);
}

void ProcessMessages()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageW took the quit message off the queue, so it is posted again; going on would
        // only fetch it anew.
        if (message.message == WM_QUIT) {
            // Left for the loop that owns the thread.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!PreTranslateMessage(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

HICON LoadIconImage(int iconId, int sizePixels)
{
    // Loaded without LR_SHARED, so the icon is the caller's own to destroy.
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId),
                                           IMAGE_ICON, sizePixels, sizePixels, LR_DEFAULTCOLOR));
}

} // namespace corvane::ui::win32
