#pragma once

#include <functional>
#include <string>
#include <windows.h>

namespace corvane::ui::win32 {

// The tooltips of a list box's lines: when the pointer rests on a line (the system's hover
// time), a tooltip below the pointer shows what `source` gives for that line's index, line breaks
// kept; nothing for an empty text. It stays while the pointer stays on that line and goes when
// the pointer moves to another line or leaves the list, at a click, a key or a scroll; resting on
// the next line shows that line's. The text is asked for each time it is shown, so it is never
// stale. Window thread only; the list must outlive the object or take it along by being
// destroyed (the object then does nothing more).
class ListLineTip {
public:
    using Source = std::function<std::u16string(int index)>;

    ListLineTip(HWND list, Source source);
    ~ListLineTip();
    ListLineTip(const ListLineTip&) = delete;
    ListLineTip& operator=(const ListLineTip&) = delete;

    void SetSource(Source source) { source_ = std::move(source); }
    HWND List() const { return list_; }

private:
    static LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR self);
    void Track();
    void ShowAt(POINT client);
    void Hide();
    int LineAt(POINT client) const; // -1 off the lines

    HWND list_ = nullptr;
    HWND tip_ = nullptr; // a top-level window of its own, owned by the list's window
    Source source_;
    int shownLine_ = -1;
};

} // namespace corvane::ui::win32
