#include "app/RecordingIndicators.h"

#include "app/LevelMeterBar.h"
#include "ui/DialogUnits.h"

#include <QAccessible>
#include <QLabel>
#include <filesystem>

namespace corvane::app {
namespace {

// In dialog units of the main window: the meter fills the room left of the seconds counter,
// above the list; the notices take the strip below the list and the button.
constexpr int kMeterX = 7, kMeterY = 3, kMeterWidth = 163, kMeterHeight = 10;
constexpr int kNoticeX = 7, kNoticeY = 186, kNoticeWidth = 224, kNoticeHeight = 14;
// The notices and the meter's value in a smaller size of the window's font, so that two lines
// of notices fit their strip.
constexpr double kSmallFontScale = 0.75;

QString NoSoundText()
{
    return QStringLiteral("No sound is arriving. The microphone may be muted or disconnected.");
}

QString RemainingText(int seconds)
{
    return (seconds == 1 ? QStringLiteral("1 second left")
                         : QStringLiteral("%1 seconds left").arg(seconds)) +
           QStringLiteral(": a recording holds at most %1 seconds.")
               .arg(recording::Recorder::kMaxSeconds);
}

QString LimitText()
{
    return QStringLiteral("The recording holds %1 seconds, the most it can. Stop Record saves it.")
        .arg(recording::Recorder::kMaxSeconds);
}

QString SilentText(const std::string& mp3Path)
{
    const QString name = QString::fromStdString(std::filesystem::path(mp3Path).filename().string());
    return QStringLiteral("The recording \"%1\" is silent: no sound arrived while it was made.")
        .arg(name);
}

} // namespace

RecordingIndicators::RecordingIndicators(ui::Dialog& window, const recording::Recorder& recorder,
                                         const recording::RecordingController& controller)
    : recorder_(recorder), controller_(controller), meter_(new LevelMeterBar(window.ClientArea())),
      notice_(new QLabel(window.ClientArea())), timer_(std::make_unique<QTimer>())
{
    QFont small = window.DialogFont();
    small.setBold(false);
    small.setPointSizeF(small.pointSizeF() * kSmallFontScale);
    const ui::DialogBaseUnits& units = window.BaseUnits();

    meter_->setAccessibleName(QStringLiteral("Input level"));
    meter_->setFont(small);
    meter_->setGeometry(ui::DluToPixels(units, kMeterX, kMeterY, kMeterWidth, kMeterHeight));
    meter_->hide();

    notice_->setObjectName(QStringLiteral("recordingNotice"));
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    notice_->setFont(small);
    notice_->setGeometry(ui::DluToPixels(units, kNoticeX, kNoticeY, kNoticeWidth, kNoticeHeight));
    notice_->hide();

    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Refresh(); });
}

RecordingIndicators::~RecordingIndicators() = default;

void RecordingIndicators::Refresh()
{
    const bool recording = controller_.RecordingActive();
    const recording::InputLevel level = recorder_.Level();
    if (recording != wasRecording_) {
        meter_->setVisible(recording);
        if (recording) {
            silentNote_.clear();
            timer_->start(kRefreshMs);
        } else {
            timer_->stop();
            const std::string& saved = controller_.SavedMp3Path();
            // Told only of sound that was measured: a device without a tap says nothing.
            if (!saved.empty() && level.measured && level.silentThroughout) {
                silentNote_ = SilentText(saved);
            }
        }
        wasRecording_ = recording;
    }
    if (!recording) {
        ShowNotice(silentNote_, silentNote_);
        return;
    }

    meter_->SetLevel(level.peakDbfs);
    const std::int32_t seconds = recorder_.SecondsRecorded();
    const int remaining = recording::Recorder::kMaxSeconds - seconds;
    QString countdown;
    QString alert;
    if (remaining <= 0) {
        // No more sound is taken, so whether any arrives no longer matters.
        alert = LimitText();
    } else {
        if (remaining <= kCountdownSeconds) {
            countdown = RemainingText(remaining);
        }
        if (level.noSoundArriving) {
            alert = NoSoundText();
        }
    }
    ShowNotice(countdown.isEmpty() || alert.isEmpty() ? countdown + alert
                                                      : countdown + QLatin1Char('\n') + alert,
               alert);
}

void RecordingIndicators::ShowNotice(const QString& text, const QString& alert)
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
