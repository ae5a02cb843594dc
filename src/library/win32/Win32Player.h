#pragma once

#include "library/Player.h"
#include "markers/FileMarkers.h"
#include "ui/MediaGlyph.h"
#include "waveform/WaveformLoader.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <windows.h>

namespace corvane::library {

class WaveformView;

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
// Markers: those of the file's tag show as ticks on the trackbar and over the waveform, which a
// band above the trackbar draws once it has been computed off the window thread (WaveformView);
// AddMarker adds one at the position; Ctrl+Right and Ctrl+Left anywhere in the window that shows
// the strip (except in a text field, where they move by words) jump to the next and previous
// marker, to the end past the last and the start before the first. New markers are written into
// the file when the playback stops (Stop, the end, or the strip's end), through FileMarkers; the
// file is let go of meanwhile, as Windows replaces no file that is open. A file that cannot take
// them keeps its sound, and the window's notice (or, without a window, a warning) says why.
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
    bool AddMarker();
    void JumpToMarker(bool forward);
    // Writes new markers into the file, and says in the window what could not be written.
    void SaveMarkers(bool quietly = false);
    // Whether Ctrl+Left or Ctrl+Right that reaches `target` is the strip's to take.
    bool TakesMarkerKey(HWND target) const;
    static LRESULT CALLBACK KeyHook(int code, WPARAM wParam, LPARAM lParam);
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
    // The markers as the trackbar's ticks, when they changed.
    void ShowTicks();
    void ShowPeaks();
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
    HWND tooltip_ = nullptr;       // a window of its own, ended with the strip
    WaveformView* wave_ = nullptr; // the strip's child window's, null once it went
    HICON glyphs_[3] = {};         // by ui::MediaGlyph
    COLORREF glyphColour_ = CLR_INVALID;
    int glyphSize_ = 0;
    int height_ = 0;
    int buttonWidth_ = 0;
    int timeWidth_ = 0;     // for times below an hour
    int longTimeWidth_ = 0; // with hours
    int rowHeight_ = 0;     // of the buttons, the trackbar and the times, below the waveform
    int waveHeight_ = 0;

    int depth_ = 0;           // > 0 while one of the strip's own handlers runs
    bool destroying_ = false; // Destroy was called, or the strip went; the object goes with it
    bool dragging_ = false;   // the user holds the trackbar's thumb

    markers::FileMarkers markers_;
    std::vector<std::uint32_t> ticks_;             // as the trackbar shows them
    PlayerState shownState_ = PlayerState::NoFile; // as the last Refresh found it
    // Computes the waveform off the window thread; ended before the strip goes.
    std::unique_ptr<waveform::WaveformLoader> loader_;
    std::shared_ptr<const waveform::PeakProfile> peaks_; // computed, not yet shown; peaksMutex_
    std::mutex peaksMutex_;

    // Errors that the playback thread reported, for the window thread to show.
    std::mutex errorsMutex_;
    std::deque<std::string> errors_;
};

} // namespace corvane::library
