#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <windows.h>

namespace corvane::ui::win32 {

// A one-line edit field over a line of a list box, for renaming in place: an EDIT control made a
// child of the list box, over the line's rectangle and as wide as the list, in the list's font,
// holding a text all selected and with the focus. It follows the line when the list scrolls.
//
// Enter and Escape are the field's alone: it claims them from the dialog manager (WM_GETDLGCODE),
// so that they never reach the dialog's default button or its Cancel. Enter closes it and hands
// over the text as edited; Escape closes it with nothing handed over, and so does the focus moving
// to another window of the same dialog (another window taking the focus for a while, a message
// box, leaves it open). Closing runs `closed` first, which must destroy this object (the owner
// lets go of it there), and only then the handing over, so that whatever that does meets no
// field any more. Destroying the object removes the field, giving the focus back to the list when
// the field had it. Window thread only.
class ListLineEdit {
public:
    using Done = std::function<void(std::u16string text)>;

    // Nothing when the list has no line `index`.
    static std::unique_ptr<ListLineEdit> Open(HWND list, int index, std::u16string_view text,
                                              Done done, std::function<void()> closed);
    ~ListLineEdit();
    ListLineEdit(const ListLineEdit&) = delete;
    ListLineEdit& operator=(const ListLineEdit&) = delete;

    HWND Field() const { return field_; }
    HWND List() const { return list_; }

private:
    ListLineEdit(HWND list, int index, Done done, std::function<void()> closed);

    static LRESULT CALLBACK FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam,
                                      UINT_PTR id, DWORD_PTR self);
    static LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);
    // Over the line again (hidden while the line is scrolled out of sight).
    void Place();
    // Runs `closed` and then, when `accept`, the handing over of the text; `this` is gone after.
    void Close(bool accept);

    HWND list_ = nullptr;
    HWND field_ = nullptr;
    int index_ = -1;
    int fieldHeight_ = 0;
    LONG_PTR listStyle_ = 0; // the list's own style, given back when the field goes
    Done done_;
    std::function<void()> closed_;
};

} // namespace corvane::ui::win32
