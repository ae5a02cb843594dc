// The level meter and the notices of the main window, over a scripted sound input: what they
// show of the input, of a dead input, of the time limit and of a silent recording, and that
// they fit the window.
#include "Legibility.h"
#include "ProgramFixture.h"
#include "WavFixture.h"
#include "app/qt/LevelMeterBar.h"
#include "app/qt/QtRecordingIndicators.h"
#include "ui/qt/QtDialog.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace corvane::app {
namespace {

using namespace std::chrono_literals;
using test::Blocks;

const QString kNoSound =
    QStringLiteral("No sound is arriving. The microphone may be muted or disconnected.");

constexpr auto SilenceThenTone = test::ScriptedCaptureDevice::SilenceThenTone;

// Holds the scripted device after a given block until the test lets it go on (at most 10 s).
class Gate {
public:
    void Wait()
    {
        std::unique_lock lock(mutex_);
        open_.wait_for(lock, 10s, [this] { return isOpen_; });
    }
    void Open()
    {
        std::lock_guard lock(mutex_);
        isOpen_ = true;
        open_.notify_all();
    }
    ~Gate() { Open(); }

private:
    std::mutex mutex_;
    std::condition_variable open_;
    bool isOpen_ = false;
};

struct Fixture : test::ScriptedProgram {
    explicit Fixture(test::ScriptedCaptureDevice::Script script)
        : ProgramFixture("", test::MemoryPlayer(), std::move(script))
    {
    }
    RecordingIndicators& Indicators() { return program->Indicators(); }
    LevelMeterBar* Meter() { return app::Meter(Indicators()); }
    QLabel* Notice() { return app::Notice(Indicators()); }
    // What the notice line shows; empty when it is hidden.
    QString Shown() { return Notice()->isVisible() ? Notice()->text() : QString(); }
    bool WaitForNotice(const QString& text)
    {
        return QTest::qWaitFor([&] { return Shown() == text; }, 10000);
    }
    QAccessibleInterface* MeterAccessible()
    {
        return QAccessible::queryAccessibleInterface(Meter());
    }
};

// The notice line's text fits its strip, and both widgets lie inside the client area clear of
// the template's controls.
void CheckPlacement(Fixture& f)
{
    QLabel* notice = f.Notice();
    QVERIFY2(notice->heightForWidth(notice->width()) <= notice->height(),
             qPrintable(notice->text()));
    const QRect client = ui::qt::ClientArea(f.Window())->rect();
    for (const QWidget* widget :
         {static_cast<QWidget*>(f.Meter()), static_cast<QWidget*>(notice)}) {
        QVERIFY(client.contains(widget->geometry()));
        for (int id : {res::IDC_RECORDINGS_LIST, res::IDC_RECORD_BUTTON, res::IDC_STATUS_LABEL}) {
            QVERIFY(!widget->geometry().intersects(ui::qt::Control(f.Window(), id)->geometry()));
        }
    }
}

double Luminance(QColor c)
{
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(QColor a, QColor b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

class RecordingIndicatorsTest : public QObject {
    Q_OBJECT

private slots:
    void meterShowsTheLevelWhileRecording();
    void noSoundWarningComesAndGoes();
    void silentRecordingIsToldAfterStop_data();
    void silentRecordingIsToldAfterStop();
    void timeLimitIsCountedDown_data();
    void timeLimitIsCountedDown();
    void meterFollowsThePalette_data();
    void meterFollowsThePalette();
    void meterInTheWindowFollowsTheDesktopsPalette();
    void meterScrollsTheInputsWaveform();
    void indicatorsFollowTheControls();
};

void RecordingIndicatorsTest::meterShowsTheLevelWhileRecording()
{
    auto script = Blocks(2);
    script.fill = SilenceThenTone(0);
    Fixture f(script);
    QVERIFY(f.Start());
    QVERIFY(!f.Meter()->isVisible());
    QVERIFY(!f.Notice()->isVisible());
    QAccessibleInterface* meter = f.MeterAccessible();
    QVERIFY(meter != nullptr);
    QCOMPARE(meter->text(QAccessible::Name), QStringLiteral("Input level"));
    QVERIFY(meter->valueInterface() != nullptr);

    f.Click();
    QVERIFY(f.Meter()->isVisible());
    QVERIFY(f.device.WaitUntilIdle(5s));
    QVERIFY(QTest::qWaitFor([&] { return meter->text(QAccessible::Value) == "-6.0 dBFS"; }, 5000));
    QVERIFY(std::abs(meter->valueInterface()->currentValue().toDouble() + 6.0) < 0.05);
    QVERIFY(f.Shown().isEmpty());
    CheckPlacement(f);

    f.Click();
    QVERIFY(!f.Meter()->isVisible());
    QVERIFY(f.Shown().isEmpty()); // sound arrived, so nothing is said of it
    test::CheckMp3(f.Storage() + "2016-02-03 09.05.07.mp3", 2);
}

void RecordingIndicatorsTest::noSoundWarningComesAndGoes()
{
    // Three seconds of digital silence, held there until the test has seen the warning, then
    // the tone.
    Gate gate;
    auto script = Blocks(5);
    script.fill = SilenceThenTone(3);
    script.afterEachBlock = [&gate, blocks = 0]() mutable {
        if (++blocks == 3) {
            gate.Wait();
        }
    };
    Fixture f(script);
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.WaitForNotice(kNoSound));
    QCOMPARE(f.MeterAccessible()->text(QAccessible::Value), QStringLiteral("silence"));
    QVERIFY(f.Recording()); // told in the window; the recording goes on
    QVERIFY(f.boxes.shown().empty());
    CheckPlacement(f);

    gate.Open();
    QVERIFY(f.WaitForNotice(QString()));
    QVERIFY(f.device.WaitUntilIdle(5s));
    f.Click();
    QVERIFY(f.Shown().isEmpty()); // not silent throughout
    QVERIFY(f.boxes.shown().empty());
    test::CheckMp3(f.Storage() + "2016-02-03 09.05.07.mp3", 5);
}

void RecordingIndicatorsTest::silentRecordingIsToldAfterStop_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("silentSeconds");
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<bool>("told");
    QTest::newRow("silent throughout") << 3 << 99 << 128 << true;
    QTest::newRow("sound in the last second") << 3 << 2 << 128 << false;
    // Kept as a WAV file: the message box about it says what there is to say.
    QTest::newRow("silent but no MP3 kept") << 3 << 99 << 100 << false;
    // The sound read once the recording is full is not in the file.
    QTest::newRow("sound only past the limit") << 302 << 300 << 128 << true;
}

void RecordingIndicatorsTest::silentRecordingIsToldAfterStop()
{
    QFETCH(int, blocks);
    QFETCH(int, silentSeconds);
    QFETCH(int, bitrate);
    QFETCH(bool, told);
    auto script = Blocks(blocks);
    script.fill = SilenceThenTone(silentSeconds);
    Fixture f(script);
    QVERIFY(f.Start());
    f.program->Settings().bitrateKbps = bitrate;
    f.program->Recorder().SetLiveBacklogLimit(0);
    f.Click();
    QVERIFY(f.device.WaitUntilIdle(5s));
    f.Click();
    const QString note = QStringLiteral(
        "The recording \"2016-02-03 09.05.07.mp3\" is silent: no sound arrived while it was made.");
    QCOMPARE(f.Shown(), told ? note : QString());
    if (told) {
        CheckPlacement(f);
        test::CheckMp3(f.Storage() + "2016-02-03 09.05.07.mp3", std::min(blocks, 300));
        // The note stays until the next recording starts.
        QTest::qWait(3 * RecordingIndicators::kRefreshMs);
        QCOMPARE(f.Shown(), note);
        f.Click();
        QVERIFY(f.Recording());
        QVERIFY(f.Shown() != note);
    }
}

void RecordingIndicatorsTest::timeLimitIsCountedDown_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("silentSeconds");
    QTest::addColumn<QString>("notice");
    const QString limit =
        QStringLiteral("The recording holds 300 seconds, the most it can. Stop Record saves it.");
    QTest::newRow("31 s left") << 269 << 0 << QString();
    QTest::newRow("30 s left") << 270 << 0
                               << QStringLiteral(
                                      "30 seconds left: a recording holds at most 300 seconds.");
    QTest::newRow("1 s left") << 299 << 0
                              << QStringLiteral(
                                     "1 second left: a recording holds at most 300 seconds.");
    QTest::newRow("and no sound") << 280 << 999
                                  << QStringLiteral("20 seconds left: a recording holds at most "
                                                    "300 seconds.\n") +
                                         kNoSound;
    QTest::newRow("at the limit") << 300 << 0 << limit;
    QTest::newRow("past the limit, silent") << 310 << 999 << limit;
}

void RecordingIndicatorsTest::timeLimitIsCountedDown()
{
    QFETCH(int, blocks);
    QFETCH(int, silentSeconds);
    QFETCH(QString, notice);
    auto script = Blocks(blocks);
    script.fill = SilenceThenTone(silentSeconds);
    Fixture f(script);
    QVERIFY(f.Start());
    f.program->Recorder().SetLiveBacklogLimit(0);
    f.Click();
    QVERIFY(f.device.WaitUntilIdle(10s));
    QTest::qWait(3 * RecordingIndicators::kRefreshMs); // a notice that must not come has had time
    QVERIFY(f.WaitForNotice(notice));
    // A full recording takes no more sound, so its input level is no longer shown.
    QCOMPARE(f.Meter()->isVisible(), blocks < 300);
    CheckPlacement(f);
    if (blocks > 300) {
        QVERIFY(QTest::qWaitFor(
            [&] { return f.Window().GetText(res::IDC_STATUS_LABEL) == u"Time Limit"; }, 5000));
        QCOMPARE(f.Shown(), notice);
    }
    f.Click();
    QVERIFY(f.boxes.shown().empty());
    test::CheckMp3(f.Storage() + "2016-02-03 09.05.07.mp3", std::min(blocks, 300));
}

void RecordingIndicatorsTest::meterFollowsThePalette_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("againstWindow"); // the zones stand out from the Window too
    QTest::newRow("light") << QColor(QRgb{0xefefef}) << QColor(QRgb{0xffffff})
                           << QColor(QRgb{0x000000}) << true;
    QTest::newRow("dark") << QColor(QRgb{0x2d2d2d}) << QColor(QRgb{0x1e1e1e})
                          << QColor(QRgb{0xf0f0f0}) << true;
    QTest::newRow("high contrast, black") << QColor(Qt::black) << QColor(Qt::black)
                                          << QColor(Qt::white) << true;
    QTest::newRow("high contrast, white on black window")
        << QColor(Qt::black) << QColor(Qt::white) << QColor(Qt::white) << false;
    // The fixed mid-tones would vanish into this one.
    QTest::newRow("mid grey") << QColor(QRgb{0x808080}) << QColor(QRgb{0x7a7a7a})
                              << QColor(Qt::black) << true;
}

// The trough is the palette's Base, never a colour of the meter's own; the zones keep their hues
// and stand out from the Base, and from one another.
void RecordingIndicatorsTest::meterFollowsThePalette()
{
    QFETCH(QColor, window);
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QFETCH(bool, againstWindow);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Mid, text);
    LevelMeterBar meter;
    meter.setPalette(palette);
    meter.resize(400, 24);
    meter.SetLevel(-1.0); // every zone is lit
    const QImage image = meter.grab().toImage();
    // The trough's last pixel column is unlit only when the level is below 0 dBFS; the bar ends
    // where the value text begins.
    const int barEnd = 400 - meter.fontMetrics().horizontalAdvance(" -60.0 dBFS");
    QCOMPARE(image.pixelColor(barEnd - 3, 12), base);
    // It paints the window's background around the bar and behind its text itself: nothing
    // behind it is repainted with each update.
    QCOMPARE(image.pixelColor(barEnd / 2, 0), window);
    QCOMPARE(image.pixelColor(barEnd + 1, 1), window);
    std::vector<QColor> lit;
    for (const double dbfs : {-30.0, -6.0, -2.0}) {
        const int x = static_cast<int>((dbfs + 60) / 60 * (barEnd - 2));
        lit.push_back(image.pixelColor(x, 12));
        QCOMPARE(lit.back(), meter.ZoneColour(dbfs));
        QVERIFY2(Contrast(lit.back(), base) >= 3.0, qPrintable(lit.back().name()));
        if (againstWindow) {
            QVERIFY2(Contrast(lit.back(), window) >= 3.0, qPrintable(lit.back().name()));
        }
    }
    // Green, amber, red: their hues stay well apart.
    const int hues[] = {lit[0].hslHue(), lit[1].hslHue(), lit[2].hslHue()};
    QVERIFY2(hues[0] > 90 && hues[0] < 150, qPrintable(lit[0].name()));
    QVERIFY2(hues[1] > 25 && hues[1] < 55, qPrintable(lit[1].name()));
    QVERIFY2(hues[2] < 15 || hues[2] > 345, qPrintable(lit[2].name()));
}

// In the window, while recording, the meter takes the desktop's palette as it changes: its
// trough is the high contrast palette's black Base, not a light one of its own.
void RecordingIndicatorsTest::meterInTheWindowFollowsTheDesktopsPalette()
{
    const QPalette before = QApplication::palette();
    const std::vector<test::NamedPalette> palettes = test::DesktopPalettes();
    const QPalette& contrast = palettes.back().palette;
    QCOMPARE(palettes.back().name, QStringLiteral("high contrast"));
    auto script = Blocks(2);
    script.fill = SilenceThenTone(0);
    Fixture f(script);
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.device.WaitUntilIdle(5s));
    test::UsePalette(contrast);
    LevelMeterBar* meter = f.Meter();
    QVERIFY(meter->isVisible());
    const QImage image = meter->grab().toImage();
    // The bar's left end, inside its frame: no sound is drawn there in the first seconds.
    const qreal dpr = image.devicePixelRatio();
    const QColor trough = image.pixelColor(QPoint(3, meter->height() / 2) * dpr);
    test::UsePalette(before);
    QCOMPARE(trough, contrast.color(QPalette::Base));
    f.Click();
}

// With the input's last moments given, the bar gives way to their waveform: each column in the
// colour and to the height of its level; the value text stays the level's.
void RecordingIndicatorsTest::meterScrollsTheInputsWaveform()
{
    LevelMeterBar meter;
    meter.resize(400, 24);
    meter.SetLevel(-1.0);
    std::vector<float> peaks(300, 0.0F);
    std::fill(peaks.begin() + 100, peaks.begin() + 200, 0.5F);  // -6 dBFS
    std::fill(peaks.begin() + 200, peaks.begin() + 250, 0.01F); // -40 dBFS
    QVERIFY(meter.WaveformColumns() > 300);
    meter.SetWaveform(peaks);
    const QImage image = meter.grab().toImage();
    const int right = 400 - meter.fontMetrics().horizontalAdvance(" -60.0 dBFS") - 2;
    const QColor base = meter.palette().color(QPalette::Base);
    const auto columnAt = [&](int fromEnd) { return right - fromEnd; }; // newest at the right
    QCOMPARE(image.pixelColor(columnAt(10), 12), base);                 // silence
    QCOMPARE(image.pixelColor(columnAt(75), 12), meter.ZoneColour(-40));
    QCOMPARE(image.pixelColor(columnAt(150), 12), meter.ZoneColour(-6));
    // -6 dBFS reaches nine tenths of the way from the middle; -40 dBFS a third.
    QCOMPARE(image.pixelColor(columnAt(150), 3), meter.ZoneColour(-6));
    QCOMPARE(image.pixelColor(columnAt(75), 5), base);
    QCOMPARE(image.pixelColor(columnAt(250), 12), base); // before the recording: nothing, no bar
    QCOMPARE(meter.ValueText(), QStringLiteral("-1.0 dBFS"));
}

void RecordingIndicatorsTest::indicatorsFollowTheControls()
{
    Fixture f(Blocks(0));
    QVERIFY(f.Start());
    // As a window laid out anew would place them: the list lower and narrower, the button wider.
    QWidget* list = ui::qt::Control(f.Window(), res::IDC_RECORDINGS_LIST);
    QWidget* button = ui::qt::Control(f.Window(), res::IDC_RECORD_BUTTON);
    list->setGeometry(list->geometry().adjusted(0, 10, -20, -30));
    button->setGeometry(button->geometry().adjusted(-20, 0, 0, -10));
    QCOMPARE(f.Meter()->x(), list->x());
    // Across the list, up to the pause button beside the seconds counter.
    const QWidget* pause = ui::qt::Control(f.Window(), res::IDC_PAUSE_BUTTON);
    QCOMPARE(
        f.Meter()->geometry().right(),
        std::min(list->geometry().right(),
                 pause->geometry().left() - ui::DluToPixelsX(ui::qt::BaseUnits(f.Window()), 2)));
    QVERIFY(f.Meter()->geometry().bottom() < list->geometry().top());
    QCOMPARE(f.Notice()->y(), button->geometry().bottom() + 1);
    QCOMPARE(f.Notice()->geometry().right(), button->geometry().right());
    CheckPlacement(f);
}

} // namespace corvane::app

QTEST_MAIN(corvane::app::RecordingIndicatorsTest)
#include "RecordingIndicatorsTest.moc"
