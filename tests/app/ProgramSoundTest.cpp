// The whole program over real sound: ALSA's default input routed to a private PulseAudio server
// that each test starts itself, with a tone played into its null sink.
#include "Mp3Decode.h"
#include "ProgramFixture.h"
#include "TestSoundServer.h"
#include "ToneAnalysis.h"
#include "WavFixture.h"
#include "sound/alsa/AlsaCaptureDevice.h"
#include "sound/alsa/AlsaPlaybackDevice.h"

#include <QTest>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace corvane::app {
namespace {

// A program over ALSA's default input, its recordings in its settings folder.
struct Fixture : test::ProgramFixture<platform::AlsaCaptureDevice> {
    Fixture()
        : ProgramFixture("", {{}, [] { return std::make_unique<platform::AlsaPlaybackDevice>(); }})
    {
    }
    std::string Mp3() const { return Storage() + "2016-02-03 09.05.07.mp3"; }
};

} // namespace

class ProgramSoundTest : public QObject {
    Q_OBJECT

private slots:
    void recordsTheToneIntoAnMp3();
    void serverKilledMidwayIsToldAndWhatWasRecordedIsKept();
    void serverStartedLaterIsFoundByTheNextStart();
};

void ProgramSoundTest::recordsTheToneIntoAnMp3()
{
    test::TestSoundServer server;
    QVERIFY2(server.IsRunning(), server.Error().c_str());
    Fixture f;
    const std::string tone = f.folder.File("tone.wav.src");
    QVERIFY(test::WriteToneWav(tone, 1000.0, 10.0, 0.5));
    test::ChildProcess player = server.StartPlaying(tone);
    QVERIFY(player.IsStarted());

    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.program->Controller().RecordingActive());
    QVERIFY(f.WaitForStatus(u"3", 10000));
    f.Click();
    QVERIFY(f.boxes.shown().empty());
    QVERIFY(!fs::exists(f.folder.File("wav.wav")));
    const test::DecodedMp3 decoded = test::DecodeMp3File(f.Mp3());
    QVERIFY2(decoded.ok, decoded.error.c_str());
    QCOMPARE(decoded.sampleRate, 44100L);
    QVERIFY(decoded.samples.size() >= 3 * 44100u);
    // The middle second: well clear of the encoder's start and the zeroed end of the last block.
    const std::span<const std::int16_t> middle(decoded.samples.data() + 44100, 44100);
    const test::ToneMeasure measure = test::MeasureTone(middle, 44100, 1000);
    QCOMPARE(measure.dominantHz, 1000.0);
    QVERIFY2(measure.rms > 5000, std::to_string(measure.rms).c_str());
}

void ProgramSoundTest::serverKilledMidwayIsToldAndWhatWasRecordedIsKept()
{
    test::TestSoundServer server;
    QVERIFY2(server.IsRunning(), server.Error().c_str());
    Fixture f;
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.WaitForStatus(u"1", 10000));
    server.Kill();
    QVERIFY(QTest::qWaitFor([&] { return !f.program->Controller().RecordingActive(); }, 10000));
    QCOMPARE(f.program->Window().GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Start Record"));
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QVERIFY(f.boxes.shown()[0].text.find(u"sound input failed") != std::u16string::npos);
    const test::DecodedMp3 decoded = test::DecodeMp3File(f.Mp3());
    QVERIFY2(decoded.ok, decoded.error.c_str());
    QVERIFY(decoded.samples.size() >= 44100u);
}

void ProgramSoundTest::serverStartedLaterIsFoundByTheNextStart()
{
    test::TestSoundServer server(false);
    Fixture f;
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(!f.program->Controller().RecordingActive());
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QVERIFY(f.boxes.shown()[0].text.find(u"could not be opened") != std::u16string::npos);

    QVERIFY2(server.Start(), server.Error().c_str());
    f.Click();
    QVERIFY(f.program->Controller().RecordingActive());
    QVERIFY(f.WaitForStatus(u"1", 10000));
    f.Click();
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QVERIFY(test::DecodeMp3File(f.Mp3()).ok);
}

} // namespace corvane::app

QTEST_MAIN(corvane::app::ProgramSoundTest)
#include "ProgramSoundTest.moc"
