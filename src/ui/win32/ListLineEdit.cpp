/*
 * Puts an EDIT control inside a list box over one line and steers both windows by subclassing
 * them. Open scrolls the line into view, makes and subclasses the field, and hands the owner the
 * object. FieldProc turns keys and lost focus into Close, while ListProc calls Place again after
 * the list scrolls or changes size. Both procedures hold a raw pointer to the object, so the
 * destructor takes them off before it destroys the field; when the windows die first, WM_NCDESTROY
 * clears the handles instead.
 */
#include "ui/win32/ListLineEdit.h"

#include "ui/win32/WideString.h"

#include <algorithm>
// After windows.h (through the header above), which it needs.
#include <commctrl.h>

namespace corvane::ui::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 0x4C45;
// Posted to the field when the focus left it for another window of its dialog.
constexpr UINT kFocusLeft = WM_APP + 0x4C;

std::u16string FieldText(HWND field)
{
    const int length = ::GetWindowTextLengthW(field);
    // One more unit for the terminator, which the resize below drops again: for "abc" the buffer
    // holds 4, the call returns 3 and 3 stay.
    std::wstring text(static_cast<std::size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(field, text.data(), length + 1)));
    return FromWide(text);
}

bool IsEnterOrEscape(WPARAM key)
{
    return key == VK_RETURN || key == VK_ESCAPE;
}

} // namespace

ListLineEdit::ListLineEdit(HWND list, int index, Done done, std::function<void()> closed)
    : list_(list), index_(index), done_(std::move(done)), closed_(std::move(closed))
{
}

std::unique_ptr<ListLineEdit> ListLineEdit::Open(HWND list, int index, std::u16string_view text,
                                                 Done done, std::function<void()> closed)
{
    const LRESULT count = list != nullptr ? ::SendMessageW(list, LB_GETCOUNT, 0, 0) : 0;
    if (index < 0 || index >= count) {
        return nullptr;
    }
    std::unique_ptr<ListLineEdit> edit(
        new ListLineEdit(list, index, std::move(done), std::move(closed)));

    // The line in sight first, as the list would show it when selected with the keys.
    RECT client{};
    ::GetClientRect(list, &client);
    const auto lineHeight = std::max<LRESULT>(::SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 1);
    const auto shown = std::max<LRESULT>((client.bottom - client.top) / lineHeight, 1);
    const LRESULT top = ::SendMessageW(list, LB_GETTOPINDEX, 0, 0);
    if (index < top) {
        ::SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    } else if (index >= top + shown) {
        ::SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index - shown + 1), 0);
    }

    // The list paints around the field, not over it, while it is there.
    edit->listStyle_ = ::GetWindowLongPtrW(list, GWL_STYLE);
    ::SetWindowLongPtrW(list, GWL_STYLE, edit->listStyle_ | WS_CLIPCHILDREN);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(list, WM_GETFONT, 0, 0));
    edit->field_ = ::CreateWindowExW(0, L"EDIT", ToWide(text).c_str(),
                                     WS_CHILD | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL, 0, 0, 0, 0,
                                     list, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // The object's destructor runs on this return and puts the list's style back; neither `done`
    // nor `closed` is called.
    if (edit->field_ == nullptr) {
        return nullptr;
    }
    ::SendMessageW(edit->field_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    const HDC dc = ::GetDC(edit->field_);
    const HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(edit->field_, dc);
    // Text height, both borders and 2 pixels of room: 13 + 2 * 1 + 2 = 17 for a 13-pixel font with
    // 1-pixel borders.
    edit->fieldHeight_ = metrics.tmHeight + 2 * ::GetSystemMetrics(SM_CYBORDER) + 2;
    ::SetWindowSubclass(edit->field_, &ListLineEdit::FieldProc, kSubclassId,
                        reinterpret_cast<DWORD_PTR>(edit.get()));
    ::SetWindowSubclass(list, &ListLineEdit::ListProc, kSubclassId,
                        reinterpret_cast<DWORD_PTR>(edit.get()));
    edit->Place();
    ::SendMessageW(edit->field_, EM_SETSEL, 0, -1);
    ::SetFocus(edit->field_);
    return edit;
}

ListLineEdit::~ListLineEdit()
{
    if (list_ != nullptr) {
        ::RemoveWindowSubclass(list_, &ListLineEdit::ListProc, kSubclassId);
        // Only the bit that Open added is cleared, from the style as it is now, so other changes
        // made to it since then stay.
        if ((listStyle_ & WS_CLIPCHILDREN) == 0) {
            ::SetWindowLongPtrW(list_, GWL_STYLE,
                                ::GetWindowLongPtrW(list_, GWL_STYLE) & ~LONG_PTR{WS_CLIPCHILDREN});
        }
    }
    // With the subclass off first, neither the focus change nor the destruction below sends a
    // message back into this object.
    if (field_ != nullptr) {
        ::RemoveWindowSubclass(field_, &ListLineEdit::FieldProc, kSubclassId);
        if (::GetFocus() == field_ && list_ != nullptr) {
            ::SetFocus(list_);
        }
        ::DestroyWindow(field_);
    }
}

void ListLineEdit::Place()
{
    if (field_ == nullptr || list_ == nullptr) {
        return;
    }
    RECT line{};
    RECT client{};
    ::GetClientRect(list_, &client);
    const bool known = ::SendMessageW(list_, LB_GETITEMRECT, static_cast<WPARAM>(index_),
                                      reinterpret_cast<LPARAM>(&line)) != LB_ERR;
    // A line partly in sight counts; when the list does not know the line, the field is hidden.
    const bool inSight = known && line.bottom > client.top && line.top < client.bottom;
    const int height = std::max<int>(line.bottom - line.top, fieldHeight_);
    // Centres a field taller than its line: a line from 20 to 33 with a field height of 17 gives a
    // top of 20 - 4 / 2 = 18.
    const int top = line.top - (height - (line.bottom - line.top)) / 2;
    ::SetWindowPos(field_, HWND_TOP, 0, top, client.right - client.left, height,
                   SWP_NOACTIVATE | (inSight ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void ListLineEdit::Close(bool accept)
{
    // Everything needed later moves to locals first, since `closed` destroys the members and the
    // field; the text could not be read afterwards.
    const std::u16string text = accept && field_ != nullptr ? FieldText(field_) : std::u16string();
    const Done done = accept ? std::move(done_) : Done();
    const std::function<void()> closed = std::move(closed_);
    if (closed) {
        closed(); // this object is gone from here on
    }
    if (done) {
        done(text);
    }
}

LRESULT CALLBACK ListLineEdit::FieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR data)
{
    auto* self = reinterpret_cast<ListLineEdit*>(data);
    switch (message) {
    case WM_GETDLGCODE:
        // The dialog manager hands Enter and Escape to the field instead of acting on them.
        if (lParam != 0 && IsEnterOrEscape(wParam)) {
            // Added for these two keys alone, so Tab still moves the focus as in the rest of the
            // dialog.
            return ::DefSubclassProc(field, message, wParam, lParam) | DLGC_WANTALLKEYS;
        }
        break;
    case WM_KEYDOWN:
        if (IsEnterOrEscape(wParam)) {
            // `self` and the field are gone after this, so the case returns without touching
            // either.
            self->Close(wParam == VK_RETURN);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == L'\r' || wParam == L'\n' || wParam == 0x1B) {
            return 0; // taken by the key itself; the field would only beep
        }
        break;
    case WM_KILLFOCUS: {
        const auto next = reinterpret_cast<HWND>(wParam);
        if (next != nullptr && ::GetAncestor(next, GA_ROOT) == ::GetAncestor(field, GA_ROOT)) {
            // Closed once the focus has moved, not in the middle of the move.
            ::PostMessageW(field, kFocusLeft, 0, 0);
        }
        break;
    }
    case kFocusLeft:
        // The focus may have come back before this posted message arrived; the field then stays
        // open.
        if (::GetFocus() != field) {
            self->Close(false);
        }
        return 0;
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(field, &ListLineEdit::FieldProc, kSubclassId);
        self->field_ = nullptr;
        break;
    default:
        break;
    }
    return ::DefSubclassProc(field, message, wParam, lParam);
}

LRESULT CALLBACK ListLineEdit::ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR, DWORD_PTR data)
{
    auto* self = reinterpret_cast<ListLineEdit*>(data);
    switch (message) {
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_SIZE: {
        // The list handles the message first, so that Place reads the line's new rectangle.
        const LRESULT result = ::DefSubclassProc(list, message, wParam, lParam);
        self->Place();
        return result;
    }
    case WM_NCDESTROY:
        ::RemoveWindowSubclass(list, &ListLineEdit::ListProc, kSubclassId);
        // Child windows are destroyed before their parent gets this message, so the field is gone
        // as well and the destructor must skip both.
        self->list_ = nullptr;
        self->field_ = nullptr;
        break;
    default:
        break;
    }
    return ::DefSubclassProc(list, message, wParam, lParam);
}

} // namespace corvane::ui::win32
