#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// The pixels of the screen, 0x00RRGGBB, row by row from the top.
struct ScreenImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// The X server of the Windows tests, never the user's display, and real input through it: xdotool
// moves the pointer, clicks and types with the XTEST extension, as a person at the machine would.
// There is no window manager; Wine draws the windows and gives the keys to its foreground window.
//
// The server is the run's own, named by CORVANE_TEST_DISPLAY (scripts/windows-test.sh starts it
// with the Wine server: Wine's desktop window lives on one X server for the whole run); without
// it, a private Xvfb for this object alone. While it exists, DISPLAY names it in the test
// process, so programs started meanwhile show their windows there; the destructor restores
// DISPLAY (and stops a private server). Create it on the test's main thread before other threads
// run. Every wait is bounded.
class TestDisplay {
public:
    TestDisplay();
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool IsRunning() const { return !name_.empty() && error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& Name() const { return name_; } // ":N"

    // Moves the pointer to (x, y) of the screen and clicks the left button there.
    bool Click(int x, int y);
    // Presses the left button at (x, y), moves the pointer in steps to (toX, toY) and lets go
    // there, as a hand drags.
    bool Drag(int x, int y, int toX, int toY);
    // Moves the pointer to (x, y) without clicking (the window under it takes the keys).
    bool MovePointer(int x, int y);
    // Presses and releases each key or chord in turn ("alt+f", "q", "Return", "Tab").
    bool Keys(const std::vector<std::string>& keys);
    // Types `text` (UTF-8) into the window that takes the keys.
    bool Type(const std::string& text);
    // The X window ids of the windows whose name matches `pattern` (a regular expression) and
    // are mapped, waiting at most `timeout` for one to appear.
    std::vector<std::string> WaitForWindow(const std::string& pattern,
                                           std::chrono::milliseconds timeout);
    // The whole screen as a PNG file; false when it could not be taken.
    bool Screenshot(const std::string& pngPath);
    // The whole screen's pixels; nothing when they could not be taken.
    std::optional<ScreenImage> Capture();

private:
    bool Xdotool(const std::vector<std::string>& arguments, std::string* output = nullptr);

    std::string name_;
    std::string error_;
    std::string log_;
    std::optional<std::string> savedDisplay_;
    ChildProcess server_;
};

} // namespace corvane::test
