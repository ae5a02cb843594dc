#pragma once

#include "library/Player.h"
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

namespace corvane::library {

class SeekSlider;

// The player of the Qt Widgets windows (library::Player, made by OpenPlayer): a strip with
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
// Threads: the window thread only. The sound plays on the engine's own thread.
class PlayerWidget final : public QWidget, public Player {
    Q_OBJECT

public:
    ~PlayerWidget() override;

    void Play() override;
    void Pause() override;
    void Stop() override;
    // Hidden and without media until it goes, when that has to wait for the event loop.
    void Destroy() override;

    PlayerStatus Status() const override;
    const std::string& Path() const override { return path_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend Player* OpenPlayer(ui::Dialog& window, const std::string& path, PlayerServices services);

    PlayerWidget(ui::Dialog& window, std::string path, PlayerServices services);

    void Open();
    void TogglePlay();
    void Refresh();
    void ReportError(const QString& text);
    void ReleaseMedia();
    void MakeGlyphs();

    ui::Dialog& window_;
    std::string path_;
    ui::MessageBoxes* messages_;
    std::function<void()> gone_;
    bool destroyed_ = false; // Destroy has been called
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
