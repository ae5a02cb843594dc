/*
 * Shows the program's questions and notices through one helper, Show, which turns the owner dialog
 * into its window and the texts into wide strings.
 */
#include "ui/win32/Win32MessageBoxes.h"

#include "ui/win32/WideString.h"
#include "ui/win32/Win32Dialog.h"

namespace corvane::ui {
namespace {

int Show(Dialog* owner, std::u16string_view text, std::u16string_view caption, UINT type)
{
    // Without an owner dialog the box has no owner window and disables none.
    const HWND window = owner != nullptr ? win32::DialogHandle(*owner) : nullptr;
    return ::MessageBoxW(window, win32::ToWide(text).c_str(), win32::ToWide(caption).c_str(), type);
}

} // namespace

Answer Win32MessageBoxes::AskYesNo(Dialog* owner, std::u16string_view text,
                                   std::u16string_view caption, Answer defaultButton)
{
    const UINT type = MB_YESNO | (defaultButton == Answer::Yes ? MB_DEFBUTTON1 : MB_DEFBUTTON2);
    // Anything but IDYES, also the 0 of a box that could not be shown, reads as No.
    return Show(owner, text, caption, type) == IDYES ? Answer::Yes : Answer::No;
}

void Win32MessageBoxes::Inform(Dialog* owner, std::u16string_view text, std::u16string_view caption)
{
    Show(owner, text, caption, MB_OK | MB_ICONINFORMATION);
}

void Win32MessageBoxes::Warn(Dialog* owner, std::u16string_view text, std::u16string_view caption)
{
    Show(owner, text, caption, MB_OK | MB_ICONWARNING);
}

} // namespace corvane::ui
