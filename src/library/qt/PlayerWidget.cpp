#include "library/qt/PlayerWidget.h"

#include "library/PlayerStrip.h"
#include "library/qt/SeekSlider.h"
#include "system/Text.h"
#include "ui/MessageBoxes.h"
#include "ui/qt/Icons.h"
#include "ui/qt/QtDialog.h"
#include "ui/qt/QtText.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <thread>

namespace corvane::library {
namespace {

// The waveforms of the files played lately, for every player of the program.
waveform::WaveformCache& Waveforms()
{
    static waveform::WaveformCache cache;
    return cache;
}

QString TimeText(std::int64_t positionMs, std::int64_t lengthMs)
{
    return ui::qt::ToQString(PlayerStrip::TimeText(positionMs, lengthMs));
}

// Counts the player's own handlers on the stack, so its owner knows whether it may go at once.
class HandlerScope {
public:
    explicit HandlerScope(int& depth) : depth_(depth) { ++depth_; }
    ~HandlerScope() { --depth_; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    int& depth_;
};

// What the caller owns: it reaches the strip while the strip lives, and takes it off when it
// goes. The strip goes with it, or after the strip's own handler that is running has returned.
class QtPlayer final : public Player {
public:
    explicit QtPlayer(PlayerWidget* strip) : strip_(strip), path_(strip->Path()) {}
    ~QtPlayer() override
    {
        if (strip_ == nullptr)
            return;
        strip_->Release();
        if (strip_->InHandler())
            strip_->deleteLater();
        else
            delete strip_.data();
    }
    QtPlayer(const QtPlayer&) = delete;
    QtPlayer& operator=(const QtPlayer&) = delete;

    void Play() override
    {
        if (strip_ != nullptr)
            strip_->Play();
    }
    void Pause() override
    {
        if (strip_ != nullptr)
            strip_->Pause();
    }
    void Stop() override
    {
        if (strip_ != nullptr)
            strip_->Stop();
    }
    void SeekMs(std::int64_t ms) override
    {
        if (strip_ != nullptr)
            strip_->SeekMs(ms);
    }
    PlayerStatus Status() const override
    {
        return strip_ != nullptr ? strip_->Status() : PlayerStatus{};
    }
    bool AddMarker() override { return strip_ != nullptr && strip_->AddMarker(); }
    bool OnWindow() const override { return strip_ != nullptr; }
    const std::string& Path() const override { return path_; }

    PlayerWidget* Strip() const { return strip_.data(); }

private:
    QPointer<PlayerWidget> strip_; // its window's; null once the window has taken it
    std::string path_;
};

} // namespace

std::unique_ptr<Player> OpenPlayer(ui::Dialog& window, const std::string& path,
                                   PlayerServices services)
{
    auto* strip = new PlayerWidget(window, path, std::move(services));
    ui::qt::SetBottomStrip(window, strip);
    strip->show();
    auto player = std::make_unique<QtPlayer>(strip);
    strip->Open();
    return player;
}

PlayerWidget* StripOf(const Player& player)
{
    const auto* ours = dynamic_cast<const QtPlayer*>(&player);
    return ours != nullptr ? ours->Strip() : nullptr;
}

PlayerWidget::PlayerWidget(ui::Dialog& window, std::string path, PlayerServices services)
    : QWidget(ui::qt::Widget(window)), window_(window), path_(std::move(path)),
      messages_(services.messages)
{
    setObjectName(QStringLiteral("player"));
    setAttribute(Qt::WA_DeleteOnClose); // closing it, like its player's end, ends it
    std::unique_ptr<platform::PlaybackDevice> device = services.makeDevice();

    // The engine calls these on its playback thread; they only post to the window thread. Qt
    // drops what is still posted when the widget goes, and the engine makes no call after it
    // has been closed, which happens before the widget goes.
    PlayerEngine::Callbacks callbacks;
    callbacks.error = [this](const std::string& message) {
        QMetaObject::invokeMethod(
            this, [this, text = QString::fromStdString(message)] { ReportError(text); },
            Qt::QueuedConnection);
    };
    callbacks.stateChanged = [this] {
        QMetaObject::invokeMethod(
            this, [this] { Refresh(); }, Qt::QueuedConnection);
    };
    engine_ = std::make_unique<PlayerEngine>(std::move(device), std::move(callbacks));

    playButton_ = new QToolButton(this);
    playButton_->setObjectName(QStringLiteral("playPauseButton"));
    playButton_->setAutoRaise(true);
    stopButton_ = new QToolButton(this);
    stopButton_->setObjectName(QStringLiteral("stopButton"));
    stopButton_->setAutoRaise(true);
    stopButton_->setToolTip(ui::qt::ToQString(PlayerStrip::kStop));
    stopButton_->setAccessibleName(stopButton_->toolTip());
    slider_ = new SeekSlider(this);
    slider_->setObjectName(QStringLiteral("positionSlider"));
    slider_->setFocusPolicy(Qt::StrongFocus);
    slider_->setSingleStep(PlayerStrip::kLineStepMs);
    slider_->setPageStep(PlayerStrip::kPageStepMs);
    slider_->setToolTip(ui::qt::ToQString(PlayerStrip::kPosition));
    slider_->setAccessibleName(slider_->toolTip());
    timeLabel_ = new QLabel(this);
    timeLabel_->setObjectName(QStringLiteral("timeLabel"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(playButton_);
    layout->addWidget(stopButton_);
    layout->addWidget(slider_, 1);
    layout->addWidget(timeLabel_);

    const auto togglePlay = [this] {
        HandlerScope scope(handlerDepth_);
        TogglePlay();
    };
    connect(playButton_, &QToolButton::clicked, this, togglePlay);
    connect(stopButton_, &QToolButton::clicked, this, [this] {
        HandlerScope scope(handlerDepth_);
        Stop();
    });
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (updatingSlider_)
            return;
        HandlerScope scope(handlerDepth_);
        if (slider_->isSliderDown()) { // dragging: show where it would go, seek on release
            const PlayerStatus status = engine_->Status();
            timeLabel_->setText(TimeText(value, status.LengthMs()));
            return;
        }
        engine_->SeekMs(value);
        Refresh();
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        HandlerScope scope(handlerDepth_);
        engine_->SeekMs(slider_->value());
        Refresh();
    });

    auto* playKey = new QShortcut(QKeySequence(Qt::Key_MediaTogglePlayPause), this);
    connect(playKey, &QShortcut::activated, this, togglePlay);
    // Anywhere in the window that shows the strip; a text field keeps Space for its text (it
    // claims the key before any shortcut).
    auto* spaceKey = new QShortcut(QKeySequence(Qt::Key_Space), this);
    spaceKey->setContext(Qt::WindowShortcut);
    connect(spaceKey, &QShortcut::activated, this, togglePlay);
    auto* stopKey = new QShortcut(QKeySequence(Qt::Key_MediaStop), this);
    connect(stopKey, &QShortcut::activated, this, [this] {
        HandlerScope scope(handlerDepth_);
        Stop();
    });

    // The engine posts only the changes it makes by itself; the position moves on a tick.
    ticker_ = new QTimer(this);
    ticker_->setInterval(PlayerStrip::kTickMs);
    connect(ticker_, &QTimer::timeout, this, [this] {
        HandlerScope scope(handlerDepth_);
        Refresh();
    });
    ticker_->start();

    auto* nextMarker = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right), this);
    nextMarker->setContext(Qt::WindowShortcut);
    connect(nextMarker, &QShortcut::activated, this, [this] {
        HandlerScope scope(handlerDepth_);
        JumpToMarker(true);
    });
    auto* previousMarker = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), this);
    previousMarker->setContext(Qt::WindowShortcut);
    connect(previousMarker, &QShortcut::activated, this, [this] {
        HandlerScope scope(handlerDepth_);
        JumpToMarker(false);
    });

    // The loader calls back on its own thread: posted to the window thread, dropped with us.
    loader_ = std::make_unique<waveform::WaveformLoader>(
        Waveforms(), std::clamp(std::thread::hardware_concurrency(), 1U, 8U),
        [this](const std::string& file, platform::Result<waveform::WaveformLoader::Profile> peaks) {
            if (!peaks) {
                return; // no waveform: the slider stays as it was
            }
            QMetaObject::invokeMethod(
                this,
                [this, file, profile = peaks.value()] {
                    if (file == path_) {
                        slider_->SetPeaks(profile);
                    }
                },
                Qt::QueuedConnection);
        });
    MakeGlyphs();
    Refresh();
}

void PlayerWidget::MakeGlyphs()
{
    playIcon_ = ui::MediaIcon(ui::MediaGlyph::Play, palette());
    pauseIcon_ = ui::MediaIcon(ui::MediaGlyph::Pause, palette());
    stopButton_->setIcon(ui::MediaIcon(ui::MediaGlyph::Stop, palette()));
}

void PlayerWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    const bool looks =
        event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange;
    if (looks && stopButton_ != nullptr) {
        MakeGlyphs();
        Refresh();
    }
}

PlayerWidget::~PlayerWidget()
{
    loader_.reset();
    // Its window may be going too: the markers are written, but nothing is shown any more.
    (void)markers_.Save();
    markers_.Close();
    ReleaseMedia();
}

void PlayerWidget::Open()
{
    HandlerScope scope(handlerDepth_);
    const platform::Result<> opened = engine_->Open(path_);
    if (opened) {
        markers_.Open(path_);
        loader_->Request(path_);
    }
    Refresh();
    if (!opened)
        ReportError(QString::fromStdString(opened.message()));
}

void PlayerWidget::Play()
{
    engine_->Play();
    Refresh();
}

void PlayerWidget::Pause()
{
    engine_->Pause();
    Refresh();
}

void PlayerWidget::SeekMs(std::int64_t ms)
{
    engine_->SeekMs(ms);
    Refresh();
}

void PlayerWidget::Stop()
{
    engine_->Stop();
    SaveMarkers();
    Refresh();
}

bool PlayerWidget::AddMarker()
{
    const PlayerStatus status = engine_->Status();
    if (status.state == PlayerState::NoFile) {
        return false;
    }
    markers_.Add(
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(status.PositionMs(), 0, UINT32_MAX)));
    Refresh();
    return true;
}

void PlayerWidget::JumpToMarker(bool forward)
{
    const PlayerStatus status = engine_->Status();
    if (status.state == PlayerState::NoFile) {
        return;
    }
    const auto position =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(status.PositionMs(), 0, UINT32_MAX));
    const auto length =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(status.LengthMs(), 0, UINT32_MAX));
    engine_->SeekMs(
        markers_.JumpTarget(position, length, forward, status.state == PlayerState::Playing));
    Refresh();
}

// When the playback stops (Stop, the end, the player's end), the markers made meanwhile go into
// the file; what cannot be written is said in the window, and the markers are tried again at
// the next stop.
void PlayerWidget::SaveMarkers()
{
    const platform::Result<> saved = markers_.Save();
    if (!saved) {
        window_.ShowNotice(platform::Utf8ToUtf16(markers_.DescribeFailedSave(saved.error())));
    }
}

void PlayerWidget::TogglePlay()
{
    if (engine_->Status().state == PlayerState::Playing)
        Pause();
    else
        Play();
}

PlayerStatus PlayerWidget::Status() const
{
    return engine_->Status();
}

void PlayerWidget::ReleaseMedia()
{
    SaveMarkers();
    if (engine_)
        engine_->Close();
    if (ticker_)
        ticker_->stop();
}

void PlayerWidget::Release()
{
    if (released_)
        return;
    released_ = true;
    ReleaseMedia();
    ui::qt::SetBottomStrip(window_, nullptr);
    hide();
}

void PlayerWidget::closeEvent(QCloseEvent* event)
{
    ReleaseMedia();
    Refresh();
    event->accept();
    QWidget::closeEvent(event);
}

void PlayerWidget::ReportError(const QString& text)
{
    HandlerScope scope(handlerDepth_);
    Refresh();
    messages_->Warn(&window_, text.toStdU16String(), PlayerStrip::kErrorCaption);
}

void PlayerWidget::Refresh()
{
    const PlayerStatus status = engine_->Status();
    const bool hasFile = status.state != PlayerState::NoFile;
    const bool playing = status.state == PlayerState::Playing;
    playButton_->setEnabled(hasFile);
    stopButton_->setEnabled(hasFile);
    slider_->setEnabled(hasFile);
    playButton_->setIcon(playing ? pauseIcon_ : playIcon_);
    playButton_->setToolTip(ui::qt::ToQString(playing ? PlayerStrip::kPause : PlayerStrip::kPlay));
    playButton_->setAccessibleName(playButton_->toolTip());

    const auto length = static_cast<int>(std::min<std::int64_t>(status.LengthMs(), INT_MAX));
    const auto position = static_cast<int>(std::min<std::int64_t>(status.PositionMs(), length));
    if (!slider_->isSliderDown()) {
        updatingSlider_ = true;
        slider_->setRange(0, length);
        slider_->setValue(position);
        updatingSlider_ = false;
        timeLabel_->setText(TimeText(position, length));
    }
    const std::vector<std::uint32_t>& times = markers_.List().Times();
    slider_->SetMarks(std::vector<int>(times.begin(), times.end()));
    // Playing through to the end stops the playback too.
    if (status.state == PlayerState::Stopped && shownState_ != PlayerState::Stopped) {
        SaveMarkers();
    }
    shownState_ = status.state;
}

} // namespace corvane::library
