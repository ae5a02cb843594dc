#pragma once

#include "library/PlayerEngine.h"

#include <functional>
#include <memory>
#include <string>

namespace corvane::platform {
class PlaybackDevice;
}
namespace corvane::ui {
class Dialog;
class MessageBoxes;
} // namespace corvane::ui

namespace corvane::library {

using PlaybackDeviceFactory = std::function<std::unique_ptr<platform::PlaybackDevice>()>;

// What a player runs against, chosen by whoever creates it.
struct PlayerServices {
    // Required: where the player tells the user of an error (a warning owned by its window).
    ui::MessageBoxes* messages = nullptr;
    PlaybackDeviceFactory makeDevice; // required: the output device of the player, one per call
};

// The player: a strip along the bottom of a window with play/pause, stop, a position slider that
// seeks (a click on its track jumps to that point) and the elapsed and total time, playing one
// MP3 file. Errors (a file that cannot be opened or decoded, no output device) are shown to the
// user by the player itself, naming the file and the reason; nothing is reported back.
//
// Keyboard: Tab reaches the buttons and the slider (arrows move by a second, Page Up/Down by five,
// Home/End); Space plays or pauses wherever the focus is in the window that shows the player,
// except in a text field.
//
// Lifetime: whoever opens the player owns it. The strip itself belongs to the window that shows
// it: destroying the player stops the sound, releases the output device and the file and takes
// the strip off the window, at once, or, when that happens inside one of the strip's own handlers
// or message boxes, as soon as control returns to the event loop (hidden and silent until then).
// A window that goes first takes the strip with it and stops the sound; the player then has no
// file (PlayerState::NoFile) and does nothing until it is destroyed.
//
// Threads: the window thread only. The sound plays on the engine's own thread.
class Player {
public:
    virtual ~Player() = default;

    // From the current position (from the start when it stopped at the end); returns at once
    // while the sound plays on. Does nothing without an open file.
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Silences the output at once and goes back to the start.
    virtual void Stop() = 0;
    // Moves to `ms` from the start (clamped to the file); while playing, the sound jumps there.
    virtual void SeekMs(std::int64_t ms) = 0;
    virtual PlayerStatus Status() const = 0;
    // Ctrl+M while the file is open (playing, paused or stopped): a marker at the position. The
    // markers show as ticks on the position slider, Ctrl+Right and Ctrl+Left jump between them,
    // and they are written into the file's tag when that playback stops (Stop, the end, or the
    // player's end), atomically; a file that cannot take them keeps its sound and the window
    // says why. False without an open file (or where this build has no markers yet).
    virtual bool AddMarker() = 0;
    // False once its window has gone, taking the strip with it.
    virtual bool OnWindow() const = 0;
    virtual const std::string& Path() const = 0;
};

// Puts a new player along the bottom of `window` (its bottom strip, which the window grows to
// hold) and opens `path` in it, stopped at the start. `path` is the file's name as the file
// system holds it, byte for byte (UTF-8 on Windows). When the file cannot be opened the error
// has been shown when this returns, and the player is returned all the same, with its controls
// disabled. The player plays into the device that services.makeDevice makes, called once here.
// Implemented by the window system's player.
std::unique_ptr<Player> OpenPlayer(ui::Dialog& window, const std::string& path,
                                   PlayerServices services);

} // namespace corvane::library
