// The whole program over the sound server's own protocol, recording the input chosen in Options:
// a private PulseAudio server per test, with outputs of its own whose monitors are the inputs.
#include "MemoryPlaybackDevice.h"
#include "Mp3Decode.h"
#include "ScriptedMessageBoxes.h"
#include "TestFiles.h"
#include "TestSoundServer.h"
#include "TestTime.h"
#include "ToneAnalysis.h"
#include "WavFixture.h"
#include "app/CorvaneProgram.h"
#include "resources/ResourceIds.h"
#include "sound/pulse/PulseCaptureDevice.h"
#include "sound/pulse/PulseInputList.h"
#include "system/Text.h"
#include "ui/qt/QtDialog.h"

#include <QTest>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace corvane::app {
namespace {

// The program as the composition root makes it when a sound server answers, its settings and
// its choice of input in a private folder.
struct Fixture {
    Fixture() { Restart(); }

    // A new program on the same folders, as the next start of Corvane.
    void Restart()
    {
        program.reset();
        program = std::make_unique<CorvaneProgram>(ProgramServices{
            device,
            clock,
            boxes,
            folder.Prefix(),
            {{}, [] { return std::make_unique<test::MemoryPlaybackDevice>(); }},
            {&inputs, [this](const std::string& source) { device.SetSource(source); }, ChoicePath(),
             VoicePath()}});
        program->Window().Create();
        // The start-up's own steps (the recovery of an interrupted recording) run first.
        exposed = QTest::qWaitForWindowExposed(ui::qt::Widget(program->Window()));
    }
    std::string ChoicePath() const { return folder.File("config/corvane/input"); }
    std::string VoicePath() const { return folder.File("config/corvane/voice"); }
    void Click()
    {
        QTest::mouseClick(ui::qt::Control(program->Window(), res::IDC_RECORD_BUTTON),
                          Qt::LeftButton);
    }
    // Records about two seconds and stops; the recording's MP3 file is named by `second`.
    std::string RecordTwoSeconds(int second)
    {
        clock.time = test::MakeTime(2016, 2, 3, 9, 5, second);
        Click();
        if (!program->Controller().RecordingActive() ||
            !QTest::qWaitFor([&] { return program->Status().Get() == u"2"; }, 10000)) {
            return {};
        }
        notice = program->Window().Notice();
        Click();
        return folder.File("2016-02-03 09.05." + std::to_string(100 + second).substr(1) + ".mp3");
    }

    test::TempFolder folder;
    test::FixedClock clock;
    test::ScriptedMessageBoxes boxes;
    platform::PulseCaptureDevice device;
    platform::PulseInputList inputs;
    std::unique_ptr<CorvaneProgram> program;
    std::u16string notice; // as the window showed it during the last recording
    bool exposed = false;
};

// The strongest tone of the middle second of an MP3 file, 0 when it does not decode.
double ToneOf(const std::string& mp3)
{
    const test::DecodedMp3 decoded = test::DecodeMp3File(mp3);
    if (!decoded.ok || decoded.samples.size() < 2 * 44100u) {
        return 0;
    }
    const std::span<const std::int16_t> middle(decoded.samples.data() + 22050, 44100);
    return test::MeasureTone(middle, 44100, 1000).dominantHz;
}

} // namespace

class ProgramInputTest : public QObject {
    Q_OBJECT

private slots:
    void recordsTheChosenInputOrTheDefaultWithANotice();
    void inputGoneDuringRecordingIsToldAndWhatWasRecordedIsKept();
};

// The chosen output's monitor is recorded, not the other's; once it is gone, Start records the
// default input and says so in the window, naming both, with no message box; the choice is kept
// over a restart.
void ProgramInputTest::recordsTheChosenInputOrTheDefaultWithANotice()
{
    test::TestSoundServer server;
    QVERIFY2(server.IsRunning(), server.Error().c_str());
    const std::optional<int> sinkA = server.LoadNullSink("tone_a", "Tone A Output");
    QVERIFY(sinkA);
    QVERIFY(server.LoadNullSink("tone_b", "Tone B Output"));
    QVERIFY(server.Pactl({"set-default-source", "tone_b.monitor"}));
    const std::string toneA = server.Root() + "/a.wav";
    const std::string toneB = server.Root() + "/b.wav";
    QVERIFY(test::WriteToneWav(toneA, 600.0, 60.0, 0.5));
    QVERIFY(test::WriteToneWav(toneB, 1500.0, 60.0, 0.5));
    test::ChildProcess playerA = server.StartPlaying(toneA, "tone_a");
    test::ChildProcess playerB = server.StartPlaying(toneB, "tone_b");

    Fixture f;
    QVERIFY(f.exposed);
    QVERIFY(f.program->InputChoice().Save({"tone_a.monitor", "Monitor of Tone A Output"}));
    const std::string first = f.RecordTwoSeconds(1);
    QVERIFY(f.notice.empty());
    QCOMPARE(ToneOf(first), 600.0);

    QVERIFY(server.UnloadModule(*sinkA));
    QVERIFY(QTest::qWaitFor([&] { return f.inputs.Inputs().size() == 2; }, 5000));
    const std::string second = f.RecordTwoSeconds(2);
    const QString notice = QString::fromStdU16String(f.notice);
    QVERIFY2(notice.contains("\"Monitor of Tone A Output\" is not connected"), qPrintable(notice));
    QVERIFY2(notice.contains("\"Monitor of Tone B Output\""), qPrintable(notice));
    QVERIFY(f.program->Window().Notice().empty()); // only while that recording runs
    QCOMPARE(ToneOf(second), 1500.0);
    QVERIFY(f.boxes.shown().empty());

    f.Restart();
    QCOMPARE(f.program->InputChoice().Choice().name, std::string("tone_a.monitor"));
}

// The chosen input unplugged mid-way: the recording stops, what it holds is converted, and the
// user is told as when the sound server dies.
void ProgramInputTest::inputGoneDuringRecordingIsToldAndWhatWasRecordedIsKept()
{
    test::TestSoundServer server;
    QVERIFY2(server.IsRunning(), server.Error().c_str());
    const std::optional<int> headset = server.LoadNullSink("headset", "USB Headset");
    QVERIFY(headset);
    Fixture f;
    QVERIFY(f.exposed);
    QVERIFY(f.program->InputChoice().Save({"headset.monitor", "Monitor of USB Headset"}));
    f.Click();
    QVERIFY(QTest::qWaitFor([&] { return f.program->Status().Get() == u"1"; }, 10000));
    QVERIFY(server.UnloadModule(*headset));
    QVERIFY(QTest::qWaitFor([&] { return !f.program->Controller().RecordingActive(); }, 10000));
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    const QString told = QString::fromStdU16String(f.boxes.shown()[0].text);
    QVERIFY2(told.contains("sound input failed"), qPrintable(told));
    const test::DecodedMp3 decoded = test::DecodeMp3File(f.folder.File("2016-02-03 09.05.07.mp3"));
    QVERIFY2(decoded.ok, decoded.error.c_str());
    QVERIFY(decoded.samples.size() >= 44100u);
    QCOMPARE(f.program->InputChoice().Choice().name, std::string("headset.monitor"));
}

} // namespace corvane::app

QTEST_MAIN(corvane::app::ProgramInputTest)
#include "ProgramInputTest.moc"
