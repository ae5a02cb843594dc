#include "app/RecordingIndicators.h"

#include "app/RecordingNotices.h"
#include "app/qt/LevelMeterBar.h"
#include "app/qt/QtRecordingIndicators.h"
#include "resources/ResourceIds.h"
#include "ui/qt/QtDialog.h"
#include "ui/qt/QtText.h"

#include <QAccessible>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace corvane::app {
namespace {

// In dialog units: the meter spans the list's width in the room above it, beside the seconds
// counter; the notices take the strip below the list and the button, across both.
constexpr int kMeterHeight = 10, kMeterGap = 2;
// The notices and the meter's value in a smaller size of the window's font, so that two lines
// of notices fit their strip.
constexpr double kSmallFontScale = 0.75;

} // namespace

// The widgets live in the window's client area; the timer is the indicators' own.
class RecordingIndicators::State final : public QObject {
public:
    State(ui::Dialog& window, const recording::Recorder& recorder,
          const recording::RecordingController& controller);
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

    void Refresh();
    void Place();
    // Shows `text`; `alert` is the part of it that needs attention, or empty.
    void ShowNotice(const QString& text, const QString& alert);

    ui::Dialog& window_;
    const recording::Recorder& recorder_;
    const recording::RecordingController& controller_;
    LevelMeterBar* meter_;
    QLabel* notice_;
    QTimer timer_;
    bool wasRecording_ = false;
    QString silentNote_; // after a Stop that saved a silent recording
    QString shownAlert_; // the notice that was last announced, while it is shown
};

RecordingIndicators::RecordingIndicators(ui::Dialog& window, const recording::Recorder& recorder,
                                         const recording::RecordingController& controller)
    : state_(std::make_unique<State>(window, recorder, controller))
{
}

RecordingIndicators::~RecordingIndicators() = default;

void RecordingIndicators::Refresh()
{
    state_->Refresh();
}

LevelMeterBar* Meter(const RecordingIndicators& indicators)
{
    return indicators.Backend().meter_;
}

QLabel* Notice(const RecordingIndicators& indicators)
{
    return indicators.Backend().notice_;
}

RecordingIndicators::State::State(ui::Dialog& window, const recording::Recorder& recorder,
                                  const recording::RecordingController& controller)
    : window_(window), recorder_(recorder), controller_(controller),
      meter_(new LevelMeterBar(ui::qt::ClientArea(window))),
      notice_(new QLabel(ui::qt::ClientArea(window)))
{
    meter_->setAccessibleName(QStringLiteral("Input level"));
    meter_->hide();
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    notice_->hide();
    Place();
    // The list and the button move and resize whenever the window lays out its controls.
    for (const int id : {res::IDC_RECORDINGS_LIST, res::IDC_RECORD_BUTTON}) {
        if (QWidget* control = ui::qt::Control(window_, id)) {
            control->installEventFilter(this);
        }
    }
    connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
}

bool RecordingIndicators::State::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        Place();
    }
    return QObject::eventFilter(watched, event);
}

void RecordingIndicators::State::Place()
{
    const QWidget* list = ui::qt::Control(window_, res::IDC_RECORDINGS_LIST);
    const QWidget* button = ui::qt::Control(window_, res::IDC_RECORD_BUTTON);
    if (list == nullptr || button == nullptr) {
        return;
    }
    QFont small = ui::qt::DialogFont(window_);
    small.setBold(false);
    small.setPointSizeF(small.pointSizeF() * kSmallFontScale);
    meter_->setFont(small);
    notice_->setFont(small);

    const ui::DialogBaseUnits& units = ui::qt::BaseUnits(window_);
    const int meterBottom = list->geometry().top() - ui::DluToPixelsY(units, kMeterGap);
    const int meterHeight = ui::DluToPixelsY(units, kMeterHeight);
    // It ends before the pause button, which sits beside the seconds counter above the list.
    int meterRight = list->geometry().right();
    if (const QWidget* pause = ui::qt::Control(window_, res::IDC_PAUSE_BUTTON)) {
        meterRight = std::min(meterRight, pause->geometry().left() - ui::DluToPixelsX(units, 2));
    }
    meter_->setGeometry(list->geometry().left(), meterBottom - meterHeight,
                        meterRight + 1 - list->geometry().left(), meterHeight);
    const int noticeTop = std::max(list->geometry().bottom(), button->geometry().bottom()) + 1;
    notice_->setGeometry(list->geometry().left(), noticeTop,
                         button->geometry().right() + 1 - list->geometry().left(),
                         ui::qt::ClientArea(window_)->height() - noticeTop);
}

void RecordingIndicators::State::Refresh()
{
    const bool recording = controller_.RecordingActive();
    const recording::InputLevel level = recorder_.Level();
    const std::int32_t seconds = recorder_.SecondsRecorded();
    // A full recording takes no more sound, so its input level is no longer shown.
    meter_->setVisible(recording && seconds < recorder_.TimeLimit());
    if (recording != wasRecording_) {
        if (recording) {
            silentNote_.clear();
            timer_.start(kRefreshMs);
        } else {
            timer_.stop();
            // Only the sound the file holds counts, not what arrived once it was full.
            silentNote_ = ui::qt::ToQString(
                NoticeAfterStop(controller_.SavedMp3Path(), level, recorder_.HoldsSound()));
        }
        wasRecording_ = recording;
    }
    if (!recording) {
        ShowNotice(silentNote_, silentNote_);
        return;
    }

    const bool paused = controller_.RecordingPaused();
    if (paused) {
        // A pause takes no sound: the bar empties, with no waveform over it.
        meter_->SetWaveform({});
        meter_->SetLevel(-std::numeric_limits<double>::infinity());
        meter_->SetPaused(true);
    } else {
        meter_->SetPaused(false);
        meter_->SetLevel(level.peakDbfs);
        // A slice of 10 ms per pixel: the last seconds of the input, scrolling.
        meter_->SetWaveform(
            recorder_.RecentPeaks(static_cast<std::size_t>(meter_->WaveformColumns())));
    }
    const RecordingNotice notice =
        NoticeWhileRecording(seconds, recorder_.TimeLimit(), level, recorder_.SecondsDropped(),
                             recorder_.TakePhase(), paused);
    ShowNotice(ui::qt::ToQString(notice.text), ui::qt::ToQString(notice.alert));
}

void RecordingIndicators::State::ShowNotice(const QString& text, const QString& alert)
{
    if (notice_->text() != text) {
        notice_->setText(text);
        notice_->setVisible(!text.isEmpty());
    }
    // A notice that needs attention is announced once as it appears, not with each second
    // counted beside it.
    if (alert != shownAlert_) {
        shownAlert_ = alert;
        if (!alert.isEmpty()) {
            QAccessibleEvent event(notice_, QAccessible::Alert);
            QAccessible::updateAccessibility(&event);
        }
    }
}

} // namespace corvane::app
