// The main window with everything wired in, driven through its real widgets: recording through
// the button and New Recording, the names and files each Stop leaves, and what the user is told
// when something fails.
#include "ProgramFixture.h"
#include "WavFixture.h"
#include "app/qt/LevelMeterBar.h"
#include "app/qt/QtRecordingIndicators.h"
#include "settings/VoiceChoice.h"
#include "system/Text.h"
#include "ui/qt/QtDialog.h"

#include <QAction>
#include <QLabel>
#include <QTest>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sys/time.h>

namespace fs = std::filesystem;

namespace corvane::app {
namespace {

using test::Blocks;
using test::CheckMp3;
using test::FilesIn;

// A program whose recordings go into its settings folder.
struct Fixture : test::ScriptedProgram {
    explicit Fixture(test::ScriptedCaptureDevice::Script script = Blocks(3))
        : ProgramFixture("", test::MemoryPlayer(), std::move(script))
    {
    }
    // The notice line comes to say that the take waits for speech.
    bool WaitForWaitingNotice()
    {
        QLabel* notice = app::Notice(program->Indicators());
        return QTest::qWaitFor(
            [&] {
                // An input that has fallen silent adds its own alert on a line below.
                return notice->isVisible() && notice->text().split(u'\n').first() ==
                                                  QStringLiteral(u"Waiting for speech…");
            },
            5000);
    }
};

// A voice start that hears no speech: it keeps nothing and waits.
struct NeverHearsSpeech final : recording::TakeFilter {
    void Begin() override {}
    void Process(std::span<const std::int16_t>, recording::TakeOutput&) override {}
    void Finish(recording::TakeOutput&) override {}
    Phase CurrentPhase() const override { return Phase::Waiting; }
};

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void startAndStopThroughTheButton();
    void newRecordingTogglesLikeTheButton();
    void stopNeverReplacesARecording();
    void captureThatCannotStartIsReportedAndStaysIdle();
    void missingStorageFolderIsReported();
    void bitrateTheConversionRefusesKeepsTheWav();
    void captureFailingMidwayStopsAndConverts();
    void closingWhileRecordingConvertsFirst_data();
    void closingWhileRecordingConvertsFirst();
    void takeThatNeverHeardSpeechEndsWithoutAFile_data();
    void takeThatNeverHeardSpeechEndsWithoutAFile();
    void storedVoiceStartArmsTheTake();
    void recordingFinishesInTheFolderItStartedIn();
    void interruptedRecordingIsRecoveredAtStart();
    void recordingsRunToTheStoredTimeLimit_data();
    void recordingsRunToTheStoredTimeLimit();
    void withoutALimitARecordingStopsWhileItsDiskHasRoom();
    void pauseAndResumeByButtonMenuAndShortcut();
};

void ProgramTest::startAndStopThroughTheButton()
{
    Fixture f;
    QVERIFY(f.Start());
    CCorvaneDlg& w = f.Window();
    f.Click();
    QCOMPARE(w.GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Stop Record"));
    QVERIFY(w.IsControlShown(res::IDC_STATUS_LABEL));
    QCOMPARE(w.GetText(res::IDC_STATUS_LABEL), std::u16string(u"0"));
    QVERIFY(fs::exists(f.Storage() + "wav.wav"));
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    QVERIFY(QTest::qWaitFor([&] { return w.GetText(res::IDC_STATUS_LABEL) == u"3"; }, 5000));

    f.clock.time = test::MakeTime(2016, 5, 17, 14, 5, 9);
    f.Click();
    QCOMPARE(w.GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Start Record"));
    QVERIFY(!w.IsControlShown(res::IDC_STATUS_LABEL));
    QCOMPARE(w.GetText(res::IDC_STATUS_LABEL), std::u16string(u"0"));
    QVERIFY(f.program->Status().Get().empty());
    QVERIFY(f.WaitForList({"2016-05-17 14.05.09.mp3"}));
    QVERIFY(f.boxes.shown().empty());
    QCOMPARE(FilesIn(f.Storage()), (std::vector<std::string>{"2016-05-17 14.05.09.mp3"}));
    CheckMp3(f.Storage() + "2016-05-17 14.05.09.mp3", 3);
}

void ProgramTest::newRecordingTogglesLikeTheButton()
{
    Fixture f;
    QVERIFY(f.Start());
    CCorvaneDlg& w = f.Window();
    w.SendCommand(res::ID_ITEMS_NEWRECORDING);
    QCOMPARE(w.GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Stop Record"));
    QVERIFY(w.IsControlShown(res::IDC_STATUS_LABEL));
    QCOMPARE(w.GetText(res::IDC_STATUS_LABEL), std::u16string(u"0"));
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    w.SendCommand(res::ID_ITEMS_NEWRECORDING);
    QCOMPARE(w.GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Start Record"));
    QVERIFY(!w.IsControlShown(res::IDC_STATUS_LABEL));
    QCOMPARE(FilesIn(f.Storage()), (std::vector<std::string>{"2016-02-03 09.05.07.mp3"}));
}

void ProgramTest::stopNeverReplacesARecording()
{
    Fixture f;
    QVERIFY(f.Start());
    test::WriteBytes(f.Storage() + "2016-02-03 09.05.07.mp3", {'o', 'l', 'd'});
    f.Click();
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    f.Click();
    QCOMPARE(test::ReadBytes(f.Storage() + "2016-02-03 09.05.07.mp3"),
             (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    CheckMp3(f.Storage() + "2016-02-03 09.05.08.mp3", 3);
}

void ProgramTest::captureThatCannotStartIsReportedAndStaysIdle()
{
    Fixture f(Blocks(0, -1, true));
    QVERIFY(f.Start());
    f.Click();
    CCorvaneDlg& w = f.Window();
    QCOMPARE(w.GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Start Record"));
    QVERIFY(!w.IsControlShown(res::IDC_STATUS_LABEL));
    QVERIFY(!f.program->Controller().RecordingActive());
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QVERIFY(f.Warned("sound input could not be opened"));
    QVERIFY(f.Warned("scripted: no such device")); // the device's reason, in the sentence
    QVERIFY(FilesIn(f.Storage()).empty());         // no WAV, no MP3 of nothing
}

void ProgramTest::missingStorageFolderIsReported()
{
    Fixture f;
    test::WriteBytes(f.Storage() + "2016-01-01 00.00.00.mp3", {1});
    QVERIFY(f.Start());
    QVERIFY(f.WaitForList({"2016-01-01 00.00.00.mp3"}));
    f.program->Settings().SetStorageFolder(platform::Utf8ToUtf16(f.Storage() + "gone/"));
    f.Click();
    QVERIFY(!f.program->Controller().RecordingActive());
    QVERIFY(f.Warned("does not exist"));
    QVERIFY(f.WaitForList({})); // the list follows the folder that is not there
    QVERIFY(!f.device.IsOpen());
}

void ProgramTest::bitrateTheConversionRefusesKeepsTheWav()
{
    Fixture f;
    QVERIFY(f.Start());
    f.program->Settings().bitrateKbps = 100;
    f.Click();
    QVERIFY(f.Warned("100 kbit/s"));                    // told before recording
    QVERIFY(f.program->Controller().RecordingActive()); // and the recording goes on
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    f.Click();
    QCOMPARE(f.boxes.shown().size(), std::size_t{2});
    QVERIFY(f.LastWarning().find(u"2016-02-03 09.05.07.wav") != std::u16string::npos);
    QCOMPARE(FilesIn(f.Storage()), (std::vector<std::string>{"2016-02-03 09.05.07.wav"}));
    QCOMPARE(fs::file_size(f.Storage() + "2016-02-03 09.05.07.wav"),
             std::uintmax_t{44 + 3 * 88200});
}

void ProgramTest::captureFailingMidwayStopsAndConverts()
{
    Fixture f(Blocks(5, 2));
    QVERIFY(f.Start());
    f.Click();
    // Within a second or so the window notices, stops the recording and says why.
    QVERIFY(QTest::qWaitFor([&] { return !f.program->Controller().RecordingActive(); }, 5000));
    QCOMPARE(f.Window().GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Start Record"));
    QVERIFY(f.Warned("sound input failed"));
    CheckMp3(f.Storage() + "2016-02-03 09.05.07.mp3", 2);
}

void ProgramTest::closingWhileRecordingConvertsFirst_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Quit answered Yes") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close button") << 2;
}

void ProgramTest::closingWhileRecordingConvertsFirst()
{
    QFETCH(int, way);
    Fixture f;
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    if (way == 0) {
        f.boxes.Script(ui::Answer::Yes);
        f.Window().SendCommand(res::ID_FILE_QUITPROGRAM);
    } else if (way == 1) {
        QTest::keyClick(ui::qt::Widget(f.Window()), Qt::Key_Escape);
    } else {
        ui::qt::Widget(f.Window())->close();
    }
    QVERIFY(!f.Window().IsOpen());
    QCOMPARE(FilesIn(f.Storage()), (std::vector<std::string>{"2016-02-03 09.05.07.mp3"}));
    CheckMp3(f.Storage() + "2016-02-03 09.05.07.mp3", 3);
}

void ProgramTest::takeThatNeverHeardSpeechEndsWithoutAFile_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Stop Record") << 0;
    QTest::newRow("Quit answered Yes") << 1;
    QTest::newRow("close button") << 2;
}

// Armed, the take shows what a recording shows, counts nothing and says it waits; ending it
// before speech began leaves nothing in the folder and says nothing more.
void ProgramTest::takeThatNeverHeardSpeechEndsWithoutAFile()
{
    QFETCH(int, way);
    Fixture f;
    QVERIFY(f.Start());
    NeverHearsSpeech filter; // after the start-up, which hands on the stored options
    f.program->Controller().SetTakeFilter(&filter);
    CCorvaneDlg& w = f.Window();
    f.Click();
    QCOMPARE(w.GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Stop Record"));
    QVERIFY(w.IsControlShown(res::IDC_STATUS_LABEL));
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    QVERIFY(f.WaitForWaitingNotice());
    QCOMPARE(w.GetText(res::IDC_STATUS_LABEL), std::u16string(u"0"));
    if (way == 0) {
        f.Click();
        QCOMPARE(w.GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Start Record"));
        QVERIFY(!w.IsControlShown(res::IDC_STATUS_LABEL));
        QVERIFY(QTest::qWaitFor([&] { return !app::Notice(f.program->Indicators())->isVisible(); },
                                5000));
    } else if (way == 1) {
        f.boxes.Script(ui::Answer::Yes);
        w.SendCommand(res::ID_FILE_QUITPROGRAM);
        QVERIFY(!w.IsOpen());
    } else {
        ui::qt::Widget(w)->close();
        QVERIFY(!w.IsOpen());
    }
    QCOMPARE(FilesIn(f.Storage()), std::vector<std::string>{});
    if (way == 0) {
        QVERIFY(f.boxes.shown().empty());
    }
}

// The voice options stored beside the settings reach the recordings from the start: with the
// start on speech, sound that is not speech (the scripted device's steady values) never begins
// the take.
void ProgramTest::storedVoiceStartArmsTheTake()
{
    Fixture f(Blocks(4));
    QVERIFY(settings::SaveVoiceChoice(f.VoicePath(), {true, false, true}));
    f.program = nullptr; // the next start reads the file
    f.program = std::make_unique<CorvaneProgram>(
        ProgramServices{f.device, f.clock, f.boxes, f.folder.Prefix(), test::MemoryPlayer(),
                        InputServices{nullptr, {}, {}, f.VoicePath()}});
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    QVERIFY(f.WaitForWaitingNotice());
    f.Click();
    QCOMPARE(FilesIn(f.Storage()), std::vector<std::string>{});
}

void ProgramTest::recordingFinishesInTheFolderItStartedIn()
{
    Fixture f;
    QVERIFY(f.Start());
    f.Click();
    fs::create_directory(f.Storage() + "other");
    f.program->Settings().SetStorageFolder(platform::Utf8ToUtf16(f.Storage() + "other/"));
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    f.Click();
    CheckMp3(f.Storage() + "2016-02-03 09.05.07.mp3", 3);
    QVERIFY(fs::is_empty(f.Storage() + "other"));
}

void ProgramTest::interruptedRecordingIsRecoveredAtStart()
{
    Fixture f;
    // What a crash leaves: the placeholder header and two and a half seconds of sound, and the
    // live encoder's MP3 file of the first second or so.
    test::WriteBytes(f.Storage() + "wav.mp3.part", std::vector<std::uint8_t>(4000, 0xFF));
    std::vector<std::uint8_t> leftover(44, 0);
    const auto tone = test::MakeTone(1000, 44100, 110250);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(tone.data());
    leftover.insert(leftover.end(), raw, raw + tone.size() * 2);
    test::WriteBytes(f.Storage() + "wav.wav", leftover);
    const std::time_t when = test::LocalMoment(2016, 5, 17, 14, 5, 9);
    const timeval times[2] = {{when, 0}, {when, 0}};
    QCOMPARE(::utimes((f.Storage() + "wav.wav").c_str(), times), 0);

    QVERIFY(f.Start());
    QVERIFY(QTest::qWaitFor([&] { return !fs::exists(f.Storage() + "wav.wav"); }, 5000));
    // All of it, the half second included.
    const std::string recovered = f.Storage() + "2016-05-17 14.05.09.mp3";
    QVERIFY(test::WalkMp3File(recovered).addsUp);
    const test::DecodedMp3 decoded = test::DecodeMp3File(recovered);
    QVERIFY2(decoded.ok, decoded.error.c_str());
    QVERIFY(decoded.samples.size() >= tone.size());
    QVERIFY(decoded.samples.size() < tone.size() + 4 * 1152);
    QVERIFY(f.Warned("(2.5 seconds) has been recovered"));
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QVERIFY(f.WaitForList({"2016-05-17 14.05.09.mp3"})); // the first list shows it
    QVERIFY(!fs::exists(f.Storage() + "wav.mp3.part"));
}

} // namespace corvane::app

namespace corvane::app {
namespace {

void StorePreferences(const std::string& path, const std::string& lines)
{
    const std::string text = "# Corvane: preferences\n" + lines;
    test::WriteBytes(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

} // namespace

void ProgramTest::recordingsRunToTheStoredTimeLimit_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("limit");
    QTest::newRow("nothing stored") << "" << 300;
    QTest::newRow("3 hours") << "time-limit=10800\n" << 10800;
    QTest::newRow("no limit: what a WAV file holds") << "time-limit=none\n"
                                                     << recording::Recorder::kLongestSeconds;
    QTest::newRow("damaged") << "time-limit=3 hours\n" << 300;
}

void ProgramTest::recordingsRunToTheStoredTimeLimit()
{
    QFETCH(QString, stored);
    QFETCH(int, limit);
    Fixture f;
    if (!stored.isEmpty()) {
        StorePreferences(f.folder.Prefix() + "preferences", stored.toStdString());
    }
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.Recording());
    QCOMPARE(f.program->Recorder().TimeLimit(), limit);
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    f.Click();
    CheckMp3(f.Storage() + "2016-02-03 09.05.07.mp3", 3);
}

void ProgramTest::withoutALimitARecordingStopsWhileItsDiskHasRoom()
{
    Fixture f(Blocks(5));
    StorePreferences(f.folder.Prefix() + "preferences", "time-limit=none\n");
    std::uint64_t room = std::uint64_t{1} << 40;
    std::string askedFor;
    f.program->Controller().SetRoomQuery([&](const std::string& folder) {
        askedFor = folder;
        return platform::Result<std::uint64_t>(room);
    });
    QVERIFY(f.Start());
    f.Click();
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    // Plenty of room: the recording runs on past several checks.
    QTest::qWait(2500);
    QVERIFY(f.Recording());
    QCOMPARE(askedFor, f.Storage());

    // A minute of the WAV file (88,200 bytes a second) and of the live MP3 file (32 kbit/s) no
    // longer fits: within a check the recording stops, everything is kept and the window says why.
    room = 60 * (88'200 + 4'000) - 1;
    QVERIFY(QTest::qWaitFor([&] { return !f.Recording(); }, 5000));
    QCOMPARE(f.Window().GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Start Record"));
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QVERIFY2(f.Warned("stopped and saved after 5 seconds: the disk of the storage folder \"" +
                      f.Storage() + "\" has room for less than a minute more."),
             qPrintable(QString::fromStdU16String(f.Warnings())));
    QVERIFY(f.WaitForList({"2016-02-03 09.05.07.mp3"}));
    CheckMp3(f.Storage() + "2016-02-03 09.05.07.mp3", 5);
    QVERIFY(!fs::exists(f.Storage() + "wav.wav"));
}

} // namespace corvane::app

namespace corvane::app {

// The button beside the seconds counter, File > Pause Recording and Ctrl+P pause and resume
// alike; paused seconds are not counted and not kept, and a Stop while paused saves the rest.
void ProgramTest::pauseAndResumeByButtonMenuAndShortcut()
{
    test::ScriptedCaptureDevice::Script script = Blocks(2);
    script.partialAtStop = 22050 * 2; // half a second at each pause and at the end
    Fixture f(script);
    QVERIFY(f.Start());
    CCorvaneDlg& w = f.Window();
    QAction* item = ui::qt::MenuCommand(w, res::ID_FILE_PAUSERECORDING);
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), QStringLiteral("&Pause Recording"));
    QCOMPARE(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    QVERIFY(!item->isEnabled()); // nothing is recorded
    QVERIFY(!w.IsControlShown(res::IDC_PAUSE_BUTTON));

    f.Click();
    QVERIFY(w.IsControlShown(res::IDC_PAUSE_BUTTON));
    QVERIFY(w.IsControlEnabled(res::IDC_PAUSE_BUTTON));
    QCOMPARE(w.GetText(res::IDC_PAUSE_BUTTON), std::u16string(u"Pause"));
    QVERIFY(item->isEnabled());
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));

    QTest::mouseClick(ui::qt::Control(w, res::IDC_PAUSE_BUTTON), Qt::LeftButton);
    QVERIFY(f.program->Controller().RecordingPaused());
    QCOMPARE(w.GetText(res::IDC_PAUSE_BUTTON), std::u16string(u"Resume"));
    QCOMPARE(item->text(), QStringLiteral("&Resume Recording"));
    QCOMPARE(Meter(f.program->Indicators())->ValueText(), QStringLiteral("Paused"));
    QCOMPARE(Notice(f.program->Indicators())->text(), QStringLiteral("Paused"));
    // The input would deliver more, but nothing is read while paused; the counter stands.
    f.device.AllowBlocks(4);
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    QCOMPARE(f.device.BlocksDelivered(), 2);
    QVERIFY(f.WaitForStatus(u"2", 5000));

    QTest::keyClick(ui::qt::Widget(w), Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!f.program->Controller().RecordingPaused());
    QCOMPARE(w.GetText(res::IDC_PAUSE_BUTTON), std::u16string(u"Pause"));
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    QCOMPARE(f.device.BlocksDelivered(), 4);
    QVERIFY(f.WaitForStatus(u"4", 5000)); // 2 + the half second + 2 whole seconds, 1 left open

    item->trigger();
    QVERIFY(f.program->Controller().RecordingPaused());
    f.Click(); // Stop while paused
    QVERIFY(!f.Recording());
    QVERIFY(!w.IsControlShown(res::IDC_PAUSE_BUTTON));
    QVERIFY(!item->isEnabled());
    QCOMPARE(item->text(), QStringLiteral("&Pause Recording"));
    QVERIFY(f.boxes.shown().empty());
    // 4 whole seconds and two halves: 5 seconds.
    CheckMp3(f.Storage() + "2016-02-03 09.05.07.mp3", 5);
}

} // namespace corvane::app

QTEST_MAIN(corvane::app::ProgramTest)
#include "ProgramTest.moc"
