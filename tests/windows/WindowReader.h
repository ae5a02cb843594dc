#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace corvane::test {

// A control of a Windows program's window as corvane-probe.exe reads it back.
struct Control {
    int id = 0;
    std::string kind; // the window class: "Button", "ListBox", "msctls_trackbar32", ...
    bool shown = false;
    bool enabled = false;
    int x = 0, y = 0, width = 0, height = 0; // on the screen, which is the X server's
    std::string text;

    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

// A top-level window of a Windows program, read back by corvane-probe.exe (another process of
// the same Wine server, through the messages that Windows carries between processes).
struct WindowView {
    bool found = false;
    std::string output; // what the probe printed, for failure messages
    std::vector<std::string> menu;
    std::vector<Control> controls;
    std::vector<std::string> lines;  // of the list box kListId
    int selected = -1;               // of that list box
    int itemHeight = 0;              // of that list box
    std::vector<std::string> values; // "id|value|maximum" of trackbars and progress bars
    std::vector<std::string> ticks;  // "id|count|tick,tick,..." of trackbars
    // The texts of the tooltips the window's thread shows now, each line break as "\n".
    std::vector<std::string> tooltips;

    static constexpr int kListId = 1001;

    const Control* Find(int id) const;
    // The first shown control of a kind whose text is `text`, else the first hidden one.
    const Control* FindText(const std::string& kind, const std::string& text) const;
    const Control* FindKind(const std::string& kind) const;
    std::string TextOf(int id) const; // "<no control>" when there is none
    bool Shown(int id) const;
    // The value and maximum of the trackbar or progress bar `id`; {-1, -1} when none.
    std::pair<long, long> ValueOf(int id) const;
    // The ticks of the trackbar `id` between its two ends (which it always marks); none when
    // there is no such trackbar, or it shows no ticks at all.
    std::vector<long> TicksOf(int id) const;
    // The items of the combo box `id` and the index of the one shown (-1: none, or no such box).
    std::vector<std::string> ItemsOf(int id) const;
    int CurrentOf(int id) const;
};

// The window with this caption as it is now (found is false when there is none).
WindowView ReadWindow(const std::string& caption);

// Reads the window again until `done` holds for what it shows, at most `timeout`; the last view.
WindowView WaitForWindowState(const std::string& caption,
                              const std::function<bool(const WindowView&)>& done,
                              std::chrono::milliseconds timeout);

} // namespace corvane::test
