// The level meter and the dead-input warning of the main window over real sound, through each
// capture device the program may take (ALSA's default input, the sound server's own protocol),
// from a private PulseAudio server that each test starts itself, with a -6 dBFS tone played into
// its null sink, or nothing.
#include "ProgramFixture.h"
#include "TestSoundServer.h"
#include "WavFixture.h"
#include "app/qt/LevelMeterBar.h"
#include "app/qt/QtRecordingIndicators.h"
#include "sound/alsa/AlsaCaptureDevice.h"
#include "sound/pulse/PulseCaptureDevice.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace corvane::app {
namespace {

const QString kNoSound =
    QStringLiteral("No sound is arriving. The microphone may be muted or disconnected.");
// A sine at half of full scale (16383.5 of 32768).
const double kToneDbfs = 20 * std::log10(0.5 * 32767 / 32768);

template <class Device> struct Fixture : test::ProgramFixture<Device> {
    Fixture() : test::ProgramFixture<Device>("", test::MemoryPlayer()) {}
    std::string Mp3() const { return this->Storage() + "2016-02-03 09.05.07.mp3"; }
    QLabel* Notice() { return app::Notice(this->program->Indicators()); }
    QString Shown() { return Notice()->isVisible() ? Notice()->text() : QString(); }
    // The meter as a screen reader reads it: its value in dBFS.
    double MeterReading()
    {
        QAccessibleInterface* meter =
            QAccessible::queryAccessibleInterface(Meter(this->program->Indicators()));
        return meter->valueInterface()->currentValue().toDouble();
    }
    // The meter's readings, one each refresh, over about a second.
    std::vector<double> MeterReadings()
    {
        std::vector<double> readings;
        for (int i = 0; i < 10; ++i) {
            QTest::qWait(RecordingIndicators::kRefreshMs);
            readings.push_back(MeterReading());
        }
        return readings;
    }
    // A tone of `seconds` at -6 dBFS played into the sink.
    test::ChildProcess PlayTone(test::TestSoundServer& server, double seconds)
    {
        const std::string tone = this->folder.File("tone.wav.src");
        if (!test::WriteToneWav(tone, 1000.0, seconds, 0.5)) {
            return {};
        }
        return server.StartPlaying(tone);
    }
};

// Every reading lies within half a decibel of the tone's level.
void CheckReadsTheTone(const std::vector<double>& readings)
{
    const auto [low, high] = std::minmax_element(readings.begin(), readings.end());
    qInfo("meter readings of a %.2f dBFS tone: %.2f to %.2f dBFS", kToneDbfs, *low, *high);
    QVERIFY(*low >= kToneDbfs - 0.5);
    QVERIFY(*high <= kToneDbfs + 0.5);
}

template <class Device> void ToneReadsMinusSixDbfs()
{
    test::TestSoundServer server;
    QVERIFY2(server.IsRunning(), server.Error().c_str());
    Fixture<Device> f;
    test::ChildProcess player = f.PlayTone(server, 10.0);
    QVERIFY(player.IsStarted());
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.Recording());
    QVERIFY(f.WaitForStatus(u"2", 10000));
    CheckReadsTheTone(f.MeterReadings());
    QVERIFY(f.Shown().isEmpty());
    f.Click();
    QVERIFY(f.boxes.shown().empty());
    QVERIFY(f.Shown().isEmpty()); // not silent
    test::CheckMp3(f.Mp3(), static_cast<std::size_t>(f.program->Recorder().SecondsRecorded()));
}

template <class Device> void DeadInputIsToldAndAToneClearsIt()
{
    test::TestSoundServer server;
    QVERIFY2(server.IsRunning(), server.Error().c_str());
    Fixture<Device> f;
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.Recording());
    const auto started = std::chrono::steady_clock::now();
    QVERIFY(QTest::qWaitFor([&] { return f.Shown() == kNoSound; }, 10000));
    const auto told = std::chrono::steady_clock::now();
    // Within 3 s of sound recorded (the warning comes after 2 s of digital silence or 3 s of
    // quiet), counted by the recording itself, not by the clock.
    const std::int32_t secondsWhenTold = f.program->Recorder().SecondsRecorded();
    qInfo("no-sound warning after %lld ms, at %d seconds recorded",
          static_cast<long long>(
              std::chrono::duration_cast<std::chrono::milliseconds>(told - started).count()),
          secondsWhenTold);
    QVERIFY(secondsWhenTold <= 3);
    QVERIFY(f.MeterReading() <= LevelMeterBar::kFloorDbfs);

    test::ChildProcess player = f.PlayTone(server, 10.0);
    QVERIFY(player.IsStarted());
    const auto playing = std::chrono::steady_clock::now();
    QVERIFY(QTest::qWaitFor([&] { return f.Shown().isEmpty(); }, 10000));
    qInfo("warning gone %lld ms after the player was started",
          static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - playing)
                                     .count()));
    QVERIFY(f.Recording());
    CheckReadsTheTone(f.MeterReadings());
    f.Click();
    QVERIFY(f.boxes.shown().empty());
    QVERIFY(f.Shown().isEmpty()); // sound arrived: not silent throughout
    test::CheckMp3(f.Mp3(), static_cast<std::size_t>(f.program->Recorder().SecondsRecorded()));
}

} // namespace

class RecordingIndicatorsSoundTest : public QObject {
    Q_OBJECT

private slots:
    void toneReadsMinusSixDbfs_data() { Devices(); }
    void toneReadsMinusSixDbfs()
    {
        Run(&ToneReadsMinusSixDbfs<platform::AlsaCaptureDevice>,
            &ToneReadsMinusSixDbfs<platform::PulseCaptureDevice>);
    }
    void deadInputIsToldAndAToneClearsIt_data() { Devices(); }
    void deadInputIsToldAndAToneClearsIt()
    {
        Run(&DeadInputIsToldAndAToneClearsIt<platform::AlsaCaptureDevice>,
            &DeadInputIsToldAndAToneClearsIt<platform::PulseCaptureDevice>);
    }

private:
    static void Devices()
    {
        QTest::addColumn<bool>("pulse");
        QTest::newRow("ALSA") << false;
        QTest::newRow("libpulse") << true;
    }
    // The test over the device of the row.
    static void Run(void (*overAlsa)(), void (*overPulse)())
    {
        QFETCH(bool, pulse);
        (pulse ? overPulse : overAlsa)();
    }
};

} // namespace corvane::app

QTEST_MAIN(corvane::app::RecordingIndicatorsSoundTest)
#include "RecordingIndicatorsSoundTest.moc"
