#pragma once

#include "library/Player.h"
#include "ui/MediaGlyph.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <windows.h>

namespace corvane::library {

// The player of the Windows build (see Player): a strip, a child window of the window it plays
// in, holding a play/pause button, a stop button, a trackbar for the position and the elapsed and
// total time, over PlayerEngine. The buttons show the glyphs of the Linux player, in the system's
// button text colour (followed when the user changes the colours), with their names ("Play" or
// "Pause", "Stop") as tooltips and as their window texts, which screen readers announce. The strip
// lays out its own controls to whatever size its parent gives it; Height() is the height it wants
// for its parent's font. Tab reaches its buttons and trackbar when the parent is a dialog (the
// strip is a control parent); Enter clicks the button that has the focus; Space plays or pauses
// wherever the focus is in the strip, and the strip itself takes Space (WM_KEYDOWN of VK_SPACE)
// from a parent that hands it the key pressed anywhere else in the window.
//
// Lifetime: the strip's window owns this object, which goes with it (once the strip's own
// handlers have returned); the caller owns the Player that Create returns, and destroying that
// takes the strip off its parent and ends it (see Player). A parent that goes first takes the
// strip with it and releases the media. Threads: the window thread only; the engine calls back
// on its playback thread, which only posts to the strip.
class Win32Player final {
public:
    // How the strip is put on its parent and taken off again.
    struct Placement {
        // Runs once the strip exists, before the file is opened: the parent makes room for it.
        std::function<void(HWND strip, int heightPixels)> attach;
        // Runs when Destroy takes the strip off a parent that is still there.
        std::function<void()> detach;
    };

    // Creates the strip, shown, as a child of `parent`, and opens `path` in it; an error is shown
    // before this returns (in a warning owned by `owner`, which may be null, through
    // services.messages).
    static std::unique_ptr<Player> Create(HWND parent, ui::Dialog* owner, const std::string& path,
                                          PlayerServices services, Placement placement);

    HWND Strip() const { return strip_; }
    int Height() const { return height_; }

private:
    class PlayerHandle;

    Win32Player(ui::Dialog* owner, std::string path, PlayerServices services,
                std::function<void()> detach);
    ~Win32Player();

    void Play();
    void Pause();
    void SeekMs(std::int64_t ms);
    void Stop();
    // Takes the strip off its parent and ends it: at once, or once the strip's handlers return.
    void Destroy();
    PlayerStatus Status() const;
    // Leaves a handler of the strip: the object goes when the strip has gone meanwhile.
    void LeaveHandler();

    static LRESULT CALLBACK StripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR self);
    bool MakeStrip(HWND parent);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void OnScroll(int code);
    void JumpTo(LPARAM point);
    void Layout();
    void TogglePlay();
    void Refresh();
    void ShowPendingErrors();
    void ReportError(const std::string& text);
    void SetText(HWND control, const std::wstring& text);
    // The buttons' glyphs in the system's button text colour, made again when it changed.
    void MakeGlyphs();
    // Shows `glyph` and `name` (its text, tooltip and name for screen readers) on `button`.
    void ShowButton(HWND button, ui::MediaGlyph glyph, std::u16string_view name);
    void AddTip(HWND control, std::u16string_view text);

    std::string path_;
    ui::Dialog* owner_;
    ui::MessageBoxes* messages_;
    std::function<void()> detach_;
    std::unique_ptr<PlayerEngine> engine_;
    PlayerHandle* handle_ = nullptr; // the caller's, while both live

    HWND strip_ = nullptr;
    HWND playButton_ = nullptr;
    HWND stopButton_ = nullptr;
    HWND slider_ = nullptr;
    HWND timeLabel_ = nullptr;
    HWND tooltip_ = nullptr; // a window of its own, ended with the strip
    HICON glyphs_[3] = {};   // by ui::MediaGlyph
    COLORREF glyphColour_ = CLR_INVALID;
    int glyphSize_ = 0;
    int height_ = 0;
    int buttonWidth_ = 0;
    int timeWidth_ = 0;     // for times below an hour
    int longTimeWidth_ = 0; // with hours

    int depth_ = 0;           // > 0 while one of the strip's own handlers runs
    bool destroying_ = false; // Destroy was called, or the strip went; the object goes with it
    bool dragging_ = false;   // the user holds the trackbar's thumb

    // Errors that the playback thread reported, for the window thread to show.
    std::mutex errorsMutex_;
    std::deque<std::string> errors_;
};

} // namespace corvane::library
