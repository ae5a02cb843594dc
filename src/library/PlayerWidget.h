#pragma once

#include "library/PlayerEngine.h"

#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QTimer;
class QToolButton;

namespace corvane::platform {
class PlaybackDevice;
}

namespace corvane::library {

class SeekSlider;

// How the player tells the user of an error: a message box of its own, owned by `owner`.
using PlayerErrorReporter =
    std::function<void(QWidget* owner, const QString& caption, const QString& text)>;
using PlaybackDeviceFactory = std::function<std::unique_ptr<platform::PlaybackDevice>()>;

// What a player runs against, chosen by whoever creates it.
struct PlayerServices {
    PlayerErrorReporter reportError;  // empty: a warning QMessageBox
    PlaybackDeviceFactory makeDevice; // required: the output device of the player, one per call
};

// The player: a strip with play/pause, stop, a position slider that seeks (a click on its track
// jumps to that point) and the elapsed and total time, playing one MP3 file. Its glyphs follow
// the palette, also when it changes. It decides nothing about its own place: the parent puts it
// where it likes after Create and it never moves or resizes itself. Errors (a file that cannot be
// opened or decoded, no output device) are shown to the user by the player itself, naming the
// file and the reason; nothing is reported back to the caller.
//
// Keyboard: Tab reaches the buttons and the slider (arrows move by a second, Page Up/Down by five,
// Home/End); Space plays or pauses wherever the focus is in the player; the media keys play/pause
// and stop while the window is active.
//
// Threads: the window thread only. The sound plays on the engine's own thread.
class PlayerWidget final : public QWidget {
    Q_OBJECT

public:
    // Creates a visible child of `parent` and opens `path` in it, stopped at the start. `path`
    // is the file's name as the file system holds it, byte for byte (normally UTF-8, but any
    // bytes a name may hold reach the file unchanged). When the file cannot be opened the error
    // has been shown when this returns, and the player is returned all the same, with its
    // controls disabled. The player plays into the device that services.makeDevice makes,
    // called once here.
    static PlayerWidget* Create(QWidget* parent, const std::string& path, PlayerServices services);

    ~PlayerWidget() override;

    // From the current position (from the start when it stopped at the end); returns at once
    // while the sound plays on. Does nothing without an open file.
    void Play();
    void Pause();
    // Silences the output at once and goes back to the start.
    void Stop();
    // Stops, releases the output device and the file, and destroys the widget: at once, or,
    // when called from inside one of the player's own handlers or message boxes, as soon as
    // control returns to the event loop (hidden and without media until then).
    void Destroy();

    PlayerStatus Status() const;
    const std::string& Path() const { return path_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    PlayerWidget(QWidget* parent, std::string path, PlayerServices services);

    void Open();
    void TogglePlay();
    void Refresh();
    void ReportError(const QString& text);
    void ReleaseMedia();
    void MakeGlyphs();

    std::string path_;
    PlayerErrorReporter reportError_;
    std::unique_ptr<PlayerEngine> engine_;
    QToolButton* playButton_ = nullptr;
    QToolButton* stopButton_ = nullptr;
    SeekSlider* slider_ = nullptr;
    QIcon playIcon_;
    QIcon pauseIcon_;
    QLabel* timeLabel_ = nullptr;
    QTimer* ticker_ = nullptr;
    int handlerDepth_ = 0; // > 0 while one of our own handlers runs
    bool updatingSlider_ = false;
};

} // namespace corvane::library
