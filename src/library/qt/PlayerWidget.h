#pragma once

#include "library/Player.h"
#include "library/PlayerEngine.h"
#include "markers/FileMarkers.h"
#include "waveform/WaveformLoader.h"

#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QTimer;
class QToolButton;

namespace corvane::library {

class SeekSlider;

// The strip of the Qt Widgets windows' player (library::Player, made by OpenPlayer): a strip with
// play/pause, stop, a position slider that seeks (a click on its track jumps to that point) and
// the elapsed and total time, playing one MP3 file. Its glyphs follow the palette, also when it
// changes. It is its window's bottom strip and never moves or resizes itself. Errors (a file that
// cannot be opened or decoded, no output device) are shown to the user by the player itself,
// naming the file and the reason, in a warning owned by the window (PlayerServices::messages);
// nothing is reported back to the caller.
//
// Keyboard: Tab reaches the buttons and the slider (arrows move by a second, Page Up/Down by five,
// Home/End); Space plays or pauses wherever the focus is in the player; the media keys play/pause
// and stop while the window is active.
//
// Lifetime: a child of its window, which owns it (see Player for when it goes). The player that
// OpenPlayer returns reaches it while it lives.
//
// Threads: the window thread only. The sound plays on the engine's own thread.
class PlayerWidget final : public QWidget {
    Q_OBJECT

public:
    ~PlayerWidget() override;

    void Play();
    void Pause();
    void Stop();
    void SeekMs(std::int64_t ms);
    PlayerStatus Status() const;
    const std::string& Path() const { return path_; }

    // A marker at the position (see Player::AddMarker); false without a file.
    bool AddMarker();
    // Ctrl+Right (forward) and Ctrl+Left: to the next or previous marker, to the end past the
    // last or the start before the first.
    void JumpToMarker(bool forward);
    const markers::MarkerList& Markers() const { return markers_.List(); }

    // Silent, without media, off its window and hidden: what is left before it goes.
    void Release();
    // True while one of its own handlers (or a message box one of them shows) runs.
    bool InHandler() const { return handlerDepth_ > 0; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend std::unique_ptr<Player> OpenPlayer(ui::Dialog& window, const std::string& path,
                                              PlayerServices services);

    PlayerWidget(ui::Dialog& window, std::string path, PlayerServices services);

    void Open();
    void TogglePlay();
    void Refresh();
    void ReportError(const QString& text);
    void ReleaseMedia();
    void MakeGlyphs();
    void SaveMarkers();

    ui::Dialog& window_;
    std::string path_;
    ui::MessageBoxes* messages_;
    bool released_ = false;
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
    markers::FileMarkers markers_;
    PlayerState shownState_ = PlayerState::NoFile; // as the last Refresh found it
    // Computes the waveform off the window thread; gone first, before anything it posts to.
    std::unique_ptr<waveform::WaveformLoader> loader_;
};

// The strip of a player that OpenPlayer made in this build; nullptr once its window has taken it.
PlayerWidget* StripOf(const Player& player);

} // namespace corvane::library
