// The recordings list, playback and deletion in the main window, driven through the real list box
// and menu, with the player writing into a memory device.
#include "MemoryPlaybackDevice.h"
#include "ModalAnswerer.h"
#include "RecordingFileShell.h"
#include "ScriptedCaptureDevice.h"
#include "ScriptedMessageBoxes.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "Watchdog.h"
#include "WavFixture.h"
#include "app/CorvaneProgram.h"
#include "conversion/WavToMp3.h"
#include "library/qt/PlayerWidget.h"
#include "markers/ChapterTag.h"
#include "resources/ResourceIds.h"
#include "settings/Options.h"
#include "system/Text.h"
#include "ui/qt/QtDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using corvane::test::ScriptedMessageBoxes;
namespace fs = std::filesystem;

namespace corvane::app {
namespace {

constexpr int kList = res::IDC_RECORDINGS_LIST;

// Every player the window creates plays into a memory device that the test can read, and its
// error reports are collected instead of shown.
struct Players {
    library::PlayerServices Services()
    {
        library::PlayerServices services;
        services.messages = &boxes;
        services.makeDevice = [this] {
            auto device = std::make_unique<test::MemoryPlaybackDevice>();
            if (holdAfter > 0) {
                device->HoldAfter(holdAfter);
            }
            devices.push_back(device.get());
            return device;
        };
        return services;
    }
    // The texts of the players' error boxes.
    std::vector<QString> Errors() const
    {
        std::vector<QString> texts;
        for (const ScriptedMessageBoxes::Shown& box : boxes.shown()) {
            texts.push_back(QString::fromStdU16String(box.text));
        }
        return texts;
    }
    ScriptedMessageBoxes boxes;
    std::vector<test::MemoryPlaybackDevice*> devices; // owned by the players
    std::size_t holdAfter = 0; // when not 0, each device holds its playback after that many samples
};

// XDG_DATA_HOME set to a folder of the test's own while it lives, so that deleted recordings go
// to a Trash the test can look into.
class PrivateDataHome {
public:
    PrivateDataHome()
    {
        if (const char* saved = std::getenv("XDG_DATA_HOME")) {
            saved_ = saved;
        }
        ::setenv("XDG_DATA_HOME", folder_.Path().c_str(), 1);
    }
    ~PrivateDataHome()
    {
        if (saved_) {
            ::setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }
    PrivateDataHome(const PrivateDataHome&) = delete;
    PrivateDataHome& operator=(const PrivateDataHome&) = delete;
    std::string Trash() const { return folder_.File("Trash"); }

private:
    test::TempFolder folder_;
    std::optional<std::string> saved_;
};

struct Fixture {
    Fixture()
        : device(Script()),
          program(ProgramServices{device, clock, boxes, Dir(), players.Services(), {}, {}, &shell})
    {
    }
    static test::ScriptedCaptureDevice::Script Script()
    {
        test::ScriptedCaptureDevice::Script script;
        script.blocks = 1;
        return script;
    }
    std::string Dir() const { return folder.Path() + "/"; }
    bool Start()
    {
        program.Window().Create();
        return QTest::qWaitForWindowExposed(ui::qt::Widget(program.Window())) &&
               QTest::qWaitFor([&] { return program.Window().ListDirty() == 0; }, 5000);
    }
    // A recording of `seconds` of tone in the storage folder, made by the program's converter.
    void Recording(const std::string& name, int seconds = 1)
    {
        const std::string wav = Dir() + "source.wav.tmp";
        test::WriteWavFile(wav, {},
                           test::MakeTone(1000, 44100, 44100 * static_cast<std::size_t>(seconds)));
        QCOMPARE(conversion::EncodeWavToMp3(Dir() + name, wav, 32, nullptr), 999);
        fs::remove(wav);
    }
    bool Rebuilt()
    {
        program.Window().ListDirty() = 1;
        return QTest::qWaitFor([&] { return program.Window().ListDirty() == 0; }, 5000);
    }
    QListWidget* List() { return ui::qt::ControlAs<QListWidget>(program.Window(), kList); }
    std::u16string Line(int row) { return program.Window().ListGetText(kList, row); }
    // The row of the file called `name`, or -1.
    int Row(std::u16string_view name)
    {
        for (int row = 0; row < program.Window().ListGetCount(kList); ++row) {
            if (Line(row).starts_with(std::u16string(name) + u" - ")) {
                return row;
            }
        }
        return -1;
    }
    // The Undo button of the notice below the list, when it shows one.
    QPushButton* UndoButton()
    {
        auto* button = ui::qt::Widget(program.Window())
                           ->findChild<QPushButton*>(QStringLiteral("noticeAction"));
        return button != nullptr && button->isVisible() ? button : nullptr;
    }
    QLineEdit* LineEdit()
    {
        auto* edit = List()->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        return edit != nullptr && edit->isVisible() ? edit : nullptr;
    }
    // F2 on line `row`, then `typed` in place of the name, then Enter.
    void Rename(int row, const QString& typed)
    {
        Select(row);
        QTest::keyClick(List(), Qt::Key_F2);
        QLineEdit* edit = LineEdit();
        QVERIFY(edit != nullptr);
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void DeleteLine(int row)
    {
        Select(row);
        boxes.Script(ui::Answer::Yes);
        QTest::keyClick(List(), Qt::Key_Delete);
    }
    void Select(int row)
    {
        QListWidget* list = List();
        list->setFocus();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    library::PlayerWidget* Player()
    {
        const library::Player* player = program.Library().PlayerWindow();
        return player != nullptr ? library::StripOf(*player) : nullptr;
    }

    PrivateDataHome dataHome;
    Players players;
    test::TempFolder folder;
    test::FixedClock clock;
    ScriptedMessageBoxes boxes;
    test::ScriptedCaptureDevice device;
    test::RecordingFileShell shell;
    CorvaneProgram program;
};

} // namespace

class LibraryTest : public QObject {
    Q_OBJECT

private slots:
    void listShowsNewestFirstWithSizes();
    void eachLineTellsItsDurationSizeAndTimeInItsTooltip();
    void newRecordingAppearsWithinASecondOfStop();
    void newFolderSavedInOptionsIsListedWithinASecond();
    void folderTypedWithoutItsSeparator();
    void selectingALinePlaysItAndAnotherReplacesIt();
    void arrowKeysPlayEachLine();
    void spacePlaysAndPausesAnywhereButInATextField();
    void renameInPlaceKeepsTheExtension();
    void renameRefusalsLeaveTheFileAsItWas();
    void aRecordingBeingPlayedIsRenamedAndPlaysOn();
    void deleteWithoutSelectionAsksNothing();
    void deleteAnsweredNoLeavesEverything();
    void deleteAnsweredYesClosesThePlayerFirst();
    void longNameReachesOnlyItsOwnFile();
    void fileGoneSinceTheRebuild();
    void startingARecordingClosesThePlayer();
    void whereNoTrashCanTakeItTheRecordingIsDeleted();
    void undoBringsTheRecordingBackAndEmptiesItsTrashEntry();
    void undoRefusesANameTakenMeanwhile();
    void filesChangedByAnotherProgramShowWithinTwoSeconds();
    void nameThatIsNotUtf8PlaysAndDeletes();
    void oddFilesAreRefusedWithoutBlockingTheWindow();
    void theWindowMayGoBeforeTheLibrary();
    void addMarkerWhileRecordingAndWhilePlaying();
    void copyShowInFolderAndDragReachTheSelectedFile();
    void copyAndShowInFolderFailuresEndInANotice();
};

// Ctrl+M's command: while recording at the recorded time (in the file at Stop), while playing at
// the player's position (in the file when that playback stops); the line's tooltip counts them.
void LibraryTest::addMarkerWhileRecordingAndWhilePlaying()
{
    Fixture f;
    QVERIFY(f.Start());
    f.program.Window().SendCommand(res::ID_ITEMS_NEWRECORDING);
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    f.program.Window().SendCommand(res::ID_ITEMS_ADDMARKER);
    f.program.Window().SendCommand(res::ID_ITEMS_NEWRECORDING); // Stop
    QVERIFY(f.Rebuilt());
    QCOMPARE(f.program.Window().ListGetCount(kList), 1);
    const std::string path = f.Dir() + "2016-02-03 09.05.07.mp3";
    const markers::MarkerList recorded = markers::ReadMarkers(path).value();
    QCOMPARE(recorded.Count(), std::size_t{1});
    QVERIFY(recorded.Times()[0] <= 1000); // the one second the device gave

    f.Select(0);
    QVERIFY(f.Player() != nullptr);
    f.Player()->Pause();
    f.program.Window().SendCommand(res::ID_ITEMS_ADDMARKER);
    f.program.Window().SendCommand(res::ID_ITEMS_ADDMARKER); // the same moment: one marker
    QCOMPARE(f.Player()->Markers().Count(), std::size_t{2});
    QCOMPARE(markers::ReadMarkers(path).value(), recorded); // paused: not yet
    f.Player()->Stop();
    QCOMPARE(markers::ReadMarkers(path).value().Count(), std::size_t{2});

    QVERIFY(f.Rebuilt());
    QListWidget* list = f.List();
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QHelpEvent ask(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list->viewport(), &ask);
    QVERIFY2(QToolTip::text().endsWith("\n2 markers"), qPrintable(QToolTip::text()));
    // The count is a further line below the recording's duration, size and time.
    QVERIFY(QToolTip::text().startsWith("Duration: 0:0"));
}

void LibraryTest::copyShowInFolderAndDragReachTheSelectedFile()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3");
    test::WriteBytes(f.Dir() + "a b.mp3", {1});
    QVERIFY(f.Start());
    QAction* copy = ui::qt::MenuCommand(f.program.Window(), res::ID_ITEMS_COPY);
    QAction* show = ui::qt::MenuCommand(f.program.Window(), res::ID_ITEMS_SHOWINFOLDER);
    QVERIFY(copy != nullptr && show != nullptr);
    QCOMPARE(copy->text(), QStringLiteral("&Copy"));
    QCOMPARE(show->text(), QStringLiteral("Show in &Folder"));
    QCOMPARE(copy->shortcut(), QKeySequence(QStringLiteral("Ctrl+C")));
    // Nothing selected: neither is offered, and Ctrl+C copies nothing.
    QVERIFY(!copy->isEnabled() && !show->isEnabled());
    f.List()->setFocus();
    QTest::keyClick(f.List(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(f.shell.copied.empty());
    QCOMPARE(f.shell.dragList, kList);
    const int row = f.Row(u"a b.mp3");
    QCOMPARE(f.shell.DraggedFile(row), std::optional<std::string>(f.Dir() + "a b.mp3"));
    QCOMPARE(f.shell.DraggedFile(2), std::optional<std::string>());

    f.Select(row);
    QVERIFY(copy->isEnabled() && show->isEnabled());
    QTest::keyClick(f.List(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(f.shell.copied, std::vector<std::string>{f.Dir() + "a b.mp3"});
    show->trigger();
    QCOMPARE(f.shell.shown, std::vector<std::string>{f.Dir() + "a b.mp3"});
    QVERIFY(f.program.Window().Notice().empty());

    // In the edit of a rename, Ctrl+C copies the text typed, never the file.
    QTest::keyClick(f.List(), Qt::Key_F2);
    QVERIFY(f.LineEdit() != nullptr);
    QTest::keyClick(f.LineEdit(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(f.shell.copied.size(), std::size_t{1});
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("a b"));
    QTest::keyClick(f.LineEdit(), Qt::Key_Escape);

    // A rebuild that leaves nothing selected takes both back.
    f.program.Window().ListSetCurSel(kList, -1);
    QVERIFY(f.Rebuilt());
    QVERIFY(!copy->isEnabled() && !show->isEnabled());
}

void LibraryTest::copyAndShowInFolderFailuresEndInANotice()
{
    Fixture f;
    test::WriteBytes(f.Dir() + "a.mp3", {1});
    test::WriteBytes(f.Dir() + "b.mp3", {1});
    QVERIFY(f.Start());
    f.Select(f.Row(u"a.mp3"));
    f.shell.copyError = platform::MakeError(platform::ErrorCode::Busy, "another program holds it");
    f.program.Window().SendCommand(res::ID_ITEMS_COPY);
    QCOMPARE(f.program.Window().Notice(),
             u"\"a.mp3\" could not be put on the clipboard: another program holds it. Choose "
             u"Copy again in a moment.");
    // The file manager's answer comes later, and may be an error.
    f.shell.answerLater = true;
    f.shell.showError = platform::MakeError(platform::ErrorCode::Unsupported, "no file manager");
    f.program.Window().SendCommand(res::ID_ITEMS_SHOWINFOLDER);
    QCOMPARE(f.shell.shown, std::vector<std::string>{f.Dir() + "a.mp3"});
    f.shell.Answer();
    QCOMPARE(
        f.program.Window().Notice(),
        u"The folder of \"a.mp3\" could not be opened: no file manager. The recording is in \"" +
            platform::Utf8ToUtf16(f.Dir()) + u"\".");
    // A file gone since the list was built reaches no shell, and its line goes.
    f.Select(f.Row(u"b.mp3"));
    fs::remove(f.Dir() + "b.mp3");
    f.shell.copyError.reset();
    f.program.Window().SendCommand(res::ID_ITEMS_COPY);
    f.program.Window().SendCommand(res::ID_ITEMS_SHOWINFOLDER);
    QVERIFY(f.shell.copied.empty());
    QCOMPARE(f.shell.shown.size(), std::size_t{1});
    QCOMPARE(f.program.Window().Notice(), u"\"b.mp3\" is no longer in the storage folder.");
    QVERIFY(QTest::qWaitFor([&] { return f.program.Window().ListGetCount(kList) == 1; }, 3000));
}

void LibraryTest::listShowsNewestFirstWithSizes()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3");
    f.Recording("2016-05-18 08.00.00.mp3");
    test::WriteBytes(f.Dir() + "a.MP3", {});
    QVERIFY(f.Start());
    QCOMPARE(f.program.Window().ListGetCount(kList), 3);
    // Names in ascending order without regard to case, shown the other way round.
    QCOMPARE(f.Line(0), std::u16string(u"a.MP3 -          0"));
    QCOMPARE(f.Line(1).substr(0, 23), std::u16string(u"2016-05-18 08.00.00.mp3"));
    const auto size = std::to_string(fs::file_size(f.Dir() + "2016-05-17 14.05.09.mp3"));
    QCOMPARE(f.Line(2), u"2016-05-17 14.05.09.mp3 - " + std::u16string(10 - size.size(), u' ') +
                            platform::Utf8ToUtf16(size));
    QCOMPARE(f.program.Window().ListGetCurSel(kList), -1);
}

void LibraryTest::eachLineTellsItsDurationSizeAndTimeInItsTooltip()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3", 3);
    test::WriteBytes(f.Dir() + "a.mp3", {1, 2, 3}); // no sound in it: no duration
    const std::time_t when = test::LocalMoment(2016, 5, 17, 14, 5, 9);
    for (const char* name : {"2016-05-17 14.05.09.mp3", "a.mp3"}) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, (f.Dir() + name).c_str(), times, 0), 0);
    }
    QVERIFY(f.Start());
    auto tipOf = [&](int row) {
        QListWidget* list = f.List();
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const auto size = fs::file_size(f.Dir() + "2016-05-17 14.05.09.mp3");
    // The list shows a.mp3 on top.
    QCOMPARE(tipOf(1), QStringLiteral("Duration: 0:03\nSize: %1 KB\nModified: 2016-05-17 14:05:09")
                           .arg((size + 1023) / 1024));
    QCOMPARE(tipOf(0), QStringLiteral("Size: 1 KB\nModified: 2016-05-17 14:05:09"));
    // A file gone since the list was made has no tooltip.
    fs::remove(f.Dir() + "a.mp3");
    QCOMPARE(f.program.Library().ToolTipOf(0), std::u16string());
}

void LibraryTest::newRecordingAppearsWithinASecondOfStop()
{
    Fixture f;
    QVERIFY(f.Start());
    QCOMPARE(f.program.Window().ListGetCount(kList), 0);
    f.program.Window().SendCommand(res::ID_ITEMS_NEWRECORDING);
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    f.program.Window().SendCommand(res::ID_ITEMS_NEWRECORDING);
    QVERIFY(QTest::qWaitFor([&] { return f.program.Window().ListGetCount(kList) == 1; }, 1500));
    QCOMPARE(f.Line(0).substr(0, 23), std::u16string(u"2016-02-03 09.05.07.mp3"));
}

void LibraryTest::newFolderSavedInOptionsIsListedWithinASecond()
{
    Fixture f;
    QVERIFY(f.Start());
    const std::string other = f.Dir() + "other/";
    fs::create_directory(other);
    test::WriteBytes(other + "x.mp3", {1, 2, 3});
    test::ModalAnswerer answerer;
    answerer.Act([&](QWidget* dialog) {
        auto* options = static_cast<settings::Options*>(ui::qt::DialogOf(dialog));
        ui::qt::ControlAs<QLineEdit>(*options, res::IDC_FOLDER_EDIT)
            ->setText(QString::fromStdString(other));
        QTest::keyClick(ui::qt::ControlAs<QLineEdit>(*options, res::IDC_FOLDER_EDIT),
                        Qt::Key_Return);
    });
    f.program.Window().SendCommand(res::ID_OPTIONS_OPTIONS);
    QVERIFY(answerer.answered());
    QVERIFY(QTest::qWaitFor([&] { return f.program.Window().ListGetCount(kList) == 1; }, 1500));
    QCOMPARE(f.Line(0), std::u16string(u"x.mp3 -          3"));
}

void LibraryTest::folderTypedWithoutItsSeparator()
{
    Fixture f;
    QVERIFY(f.Start());
    fs::create_directory(f.Dir() + "rec");
    f.program.Settings().SetStorageFolder(platform::Utf8ToUtf16(f.Dir() + "rec"));
    QVERIFY(f.Rebuilt());
    f.program.Window().SendCommand(res::ID_ITEMS_NEWRECORDING);
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    f.program.Window().SendCommand(res::ID_ITEMS_NEWRECORDING);
    // The recording is made in the folder, and the list shows that folder.
    QVERIFY(fs::exists(f.Dir() + "rec/2016-02-03 09.05.07.mp3"));
    QVERIFY(QTest::qWaitFor([&] { return f.program.Window().ListGetCount(kList) == 1; }, 1500));
    QCOMPARE(f.Line(0).substr(0, 23), std::u16string(u"2016-02-03 09.05.07.mp3"));

    // A text that names no folder is only a name prefix: nothing is recorded there.
    f.program.Settings().SetStorageFolder(platform::Utf8ToUtf16(f.Dir() + "recent"));
    f.program.Window().SendCommand(res::ID_ITEMS_NEWRECORDING);
    QVERIFY(!f.program.Controller().RecordingActive());
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    QVERIFY(f.boxes.shown()[0].text.find(u"does not exist") != std::u16string::npos);
}

void LibraryTest::selectingALinePlaysItAndAnotherReplacesIt()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3", 1);
    f.Recording("2016-05-18 08.00.00.mp3", 2);
    QVERIFY(f.Start());
    const int windowHeight = ui::qt::Widget(f.program.Window())->height();
    f.Select(1);
    QPointer<library::PlayerWidget> first = f.Player();
    QVERIFY(first != nullptr);
    QCOMPARE(f.program.Library().PlaybackPath(), f.Dir() + "2016-05-17 14.05.09.mp3");
    QCOMPARE(first->parentWidget(), ui::qt::Widget(f.program.Window()));
    QVERIFY(first->isVisible());
    QVERIFY(ui::qt::Widget(f.program.Window())->height() >
            windowHeight); // the window grows to hold it
    QVERIFY(first->geometry().top() >=
            f.List()->mapTo(ui::qt::Widget(f.program.Window()), QPoint(0, f.List()->height())).y());
    QVERIFY(f.players.devices.back()->WaitForSamples(44100, std::chrono::seconds(5)));

    f.Select(0);
    QVERIFY(first == nullptr); // closed and gone
    QVERIFY(f.Player() != nullptr);
    QCOMPARE(f.program.Library().PlaybackPath(), f.Dir() + "2016-05-18 08.00.00.mp3");
    QVERIFY(f.players.devices.back()->WaitForSamples(2 * 44100, std::chrono::seconds(5)));
    QVERIFY(f.players.Errors().empty());
}

void LibraryTest::arrowKeysPlayEachLine()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3");
    f.Recording("2016-05-18 08.00.00.mp3");
    QVERIFY(f.Start());
    f.Select(0);
    QTest::keyClick(f.List(), Qt::Key_Down);
    QCOMPARE(f.program.Library().PlaybackPath(), f.Dir() + "2016-05-17 14.05.09.mp3");
    QTest::keyClick(f.List(), Qt::Key_Up);
    QCOMPARE(f.program.Library().PlaybackPath(), f.Dir() + "2016-05-18 08.00.00.mp3");
    QCOMPARE(f.players.devices.size(), std::size_t{3});
}

void LibraryTest::spacePlaysAndPausesAnywhereButInATextField()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3", 3);
    QVERIFY(f.Start());
    f.players.holdAfter = 44100; // it stays playing, a second in
    f.Select(0);
    QVERIFY(f.players.devices.back()->WaitUntilHeld(std::chrono::seconds(5)));
    auto state = [&] { return f.program.Library().PlayerWindow()->Status().state; };
    QVERIFY(state() == library::PlayerState::Playing);
    QWidget* record = ui::qt::Control(f.program.Window(), res::IDC_RECORD_BUTTON);
    // The list, the Start Record button (which does not start a recording then): Space pauses
    // and plays again.
    for (QWidget* focus : {static_cast<QWidget*>(f.List()), record}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Space);
        QVERIFY(state() == library::PlayerState::Paused);
        QTest::keyClick(focus, Qt::Key_Space);
        QVERIFY(state() == library::PlayerState::Playing);
    }
    QVERIFY(!f.program.Controller().RecordingActive());
    // A text field in the window takes Space as text.
    auto* field = new QLineEdit(ui::qt::Widget(f.program.Window()));
    field->show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Space);
    QCOMPARE(field->text(), QStringLiteral(" "));
    QVERIFY(state() == library::PlayerState::Playing);
    delete field;
}

void LibraryTest::renameInPlaceKeepsTheExtension()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3");
    test::WriteBytes(f.Dir() + "b.MP3", {1});
    QVERIFY(f.Start());
    QWidget* window = ui::qt::Widget(f.program.Window());
    // The menu item opens the edit over the line, the name without ".mp3" selected.
    f.Select(1);
    ui::qt::MenuCommand(f.program.Window(), res::ID_ITEMS_RENAMEMP3)->trigger();
    QLineEdit* edit = f.LineEdit();
    QVERIFY(edit != nullptr);
    QCOMPARE(edit->text(), QStringLiteral("2016-05-17 14.05.09"));
    QCOMPARE(edit->selectedText(), edit->text());
    QVERIFY(edit->hasFocus());
    QVERIFY(f.List()->visualItemRect(f.List()->item(1)).intersects(edit->geometry()));
    // Escape closes the edit alone, and nothing is renamed.
    QTest::keyClicks(edit, "Other");
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(f.LineEdit() == nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(fs::exists(f.Dir() + "2016-05-17 14.05.09.mp3"));
    // A rebuild asked for meanwhile (a change in the folder) waits for the edit to close, which
    // it would take away with the lines.
    f.Select(1);
    QTest::keyClick(f.List(), Qt::Key_F2);
    QVERIFY(f.LineEdit() != nullptr);
    f.program.Window().ListDirty() = 1;
    f.program.Window().RefreshRecordingList();
    QVERIFY(f.LineEdit() != nullptr);
    QCOMPARE(f.program.Window().ListDirty(), 1);
    QTest::keyClick(f.LineEdit(), Qt::Key_Escape);
    f.program.Window().RefreshRecordingList();
    QCOMPARE(f.program.Window().ListDirty(), 0);

    // Enter renames, and closes only the edit; the line is selected again after the rebuild.
    f.Rename(1, QStringLiteral("Interview Müller"));
    QVERIFY(window->isVisible());
    QVERIFY(f.LineEdit() == nullptr);
    QVERIFY(!fs::exists(f.Dir() + "2016-05-17 14.05.09.mp3"));
    QVERIFY(fs::exists(f.Dir() + "Interview Müller.mp3"));
    QVERIFY(f.program.Window().Notice().empty());
    QVERIFY(
        QTest::qWaitFor([&] { return f.Line(0).starts_with(u"Interview Müller.mp3 - "); }, 1500));
    QCOMPARE(f.program.Window().ListGetCurSel(kList), 0);
    // An extension in capitals is the file's own, and stays.
    f.Rename(1, QStringLiteral("c"));
    QVERIFY(fs::exists(f.Dir() + "c.MP3"));
}

void LibraryTest::renameRefusalsLeaveTheFileAsItWas()
{
    struct Case {
        QString typed;
        std::u16string told;
    };
    const std::string tooLong(260, 'x');
    const Case cases[] = {
        {QString(), u"A recording needs a name"},
        {QStringLiteral("."), u"\".\" cannot be the name of a recording"},
        {QStringLiteral(".."), u"\"..\" cannot be the name of a recording"},
        {QStringLiteral("a/b"), u"cannot hold any of /"},
        {QStringLiteral("tab\there"), u"cannot hold control characters"},
        {QStringLiteral("taken"), u"\"taken.mp3\" is the name of another file of the folder"},
        {QString::fromStdString(tooLong), u"could not be renamed: File name too long"},
    };
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3");
    test::WriteBytes(f.Dir() + "taken.mp3", {'t'});
    QVERIFY(f.Start());
    const std::vector<std::uint8_t> bytes = test::ReadBytes(f.Dir() + "2016-05-17 14.05.09.mp3");
    for (const Case& c : cases) {
        f.Rename(1, c.typed);
        const std::u16string notice = f.program.Window().Notice();
        QVERIFY2(notice.find(c.told) != std::u16string::npos &&
                     notice.find(u"\"2016-05-17 14.05.09.mp3\"") != std::u16string::npos,
                 qPrintable(QString::fromStdU16String(notice)));
        QCOMPARE(test::ReadBytes(f.Dir() + "2016-05-17 14.05.09.mp3"), bytes);
        QCOMPARE(test::ReadBytes(f.Dir() + "taken.mp3"), (std::vector<std::uint8_t>{'t'}));
        QCOMPARE(std::distance(fs::directory_iterator(f.Dir()), fs::directory_iterator()), 2);
        QVERIFY(QTest::qWaitFor([&] { return f.program.Window().ListDirty() == 0; }, 1500));
        QVERIFY(ui::qt::Widget(f.program.Window())->isVisible());
    }
}

void LibraryTest::aRecordingBeingPlayedIsRenamedAndPlaysOn()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3", 4);
    QVERIFY(f.Start());
    f.players.holdAfter = 44100; // each playback stays in the middle, a second in
    f.Select(0);
    QVERIFY(f.players.devices.back()->WaitUntilHeld(std::chrono::seconds(5)));
    const std::int64_t heard = f.program.Library().PlayerWindow()->Status().PositionMs();
    QVERIFY(heard >= 900);
    QVERIFY(f.program.Library().PlayerWindow()->Status().state == library::PlayerState::Playing);
    f.Rename(0, QStringLiteral("Talk"));
    QVERIFY(fs::exists(f.Dir() + "Talk.mp3"));
    const library::Player* player = f.program.Library().PlayerWindow();
    QVERIFY(player != nullptr);
    QCOMPARE(player->Path(), f.Dir() + "Talk.mp3");
    QCOMPARE(f.program.Library().PlaybackPath(), f.Dir() + "Talk.mp3");
    QVERIFY(QTest::qWaitFor([&] { return player->Status().state == library::PlayerState::Playing; },
                            5000));
    // On from where it was, not from the start.
    QVERIFY(player->Status().PositionMs() >= heard);
    QVERIFY(f.players.devices.back()->WaitUntilHeld(std::chrono::seconds(5)));
    QVERIFY(f.players.Errors().empty());
}

void LibraryTest::deleteWithoutSelectionAsksNothing()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3");
    QVERIFY(f.Start());
    f.program.Window().SendCommand(res::ID_ITEMS_DELETEMP3);
    QVERIFY(f.boxes.shown().empty());
    QVERIFY(fs::exists(f.Dir() + "2016-05-17 14.05.09.mp3"));
    QCOMPARE(f.program.Window().ListDirty(), 0);
}

void LibraryTest::deleteAnsweredNoLeavesEverything()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3");
    QVERIFY(f.Start());
    f.Select(0);
    library::PlayerWidget* player = f.Player();
    f.boxes.Script(ui::Answer::No);
    f.program.Window().SendCommand(res::ID_ITEMS_DELETEMP3);
    QCOMPARE(f.boxes.shown().size(), std::size_t{1});
    const auto& asked = f.boxes.shown()[0];
    QCOMPARE(asked.text, f.Line(0)); // the whole line, size included
    QCOMPARE(asked.caption, std::u16string(u"Delete the recording?"));
    QVERIFY(asked.defaultButton == ui::Answer::Yes);
    QVERIFY(fs::exists(f.Dir() + "2016-05-17 14.05.09.mp3"));
    QCOMPARE(f.Player(), player);
    QCOMPARE(f.program.Window().ListDirty(), 0);
}

void LibraryTest::deleteAnsweredYesClosesThePlayerFirst()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3", 3);
    f.Recording("2016-05-18 08.00.00.mp3");
    QVERIFY(f.Start());
    f.Select(1);
    QPointer<library::PlayerWidget> player = f.Player();
    test::MemoryPlaybackDevice* device = f.players.devices.back();
    QVERIFY(device->WaitForSamples(1152, std::chrono::seconds(5)));
    f.boxes.Script(ui::Answer::Yes);
    f.program.Window().SendCommand(res::ID_ITEMS_DELETEMP3);
    QVERIFY(player == nullptr);
    QVERIFY(!fs::exists(f.Dir() + "2016-05-17 14.05.09.mp3"));
    QVERIFY(fs::exists(f.Dir() + "2016-05-18 08.00.00.mp3"));
    // In the desktop's Trash, which can restore it to where it was.
    const std::string trash = f.dataHome.Trash();
    QVERIFY(fs::exists(trash + "/files/2016-05-17 14.05.09.mp3"));
    const std::string info = test::ReadText(trash + "/info/2016-05-17 14.05.09.mp3.trashinfo");
    const std::string folder = fs::canonical(f.folder.Path()).string();
    QVERIFY2(info.starts_with("[Trash Info]\nPath=" + folder + "/2016-05-17%2014.05.09.mp3\n"),
             info.c_str());
    QVERIFY2(info.find("\nDeletionDate=2016-02-03T09:05:07\n") != std::string::npos, info.c_str());
    QVERIFY(f.boxes.shown().size() == 1); // the question alone
    QVERIFY(QTest::qWaitFor([&] { return f.program.Window().ListGetCount(kList) == 1; }, 1500));
    QCOMPARE(f.Line(0).substr(0, 23), std::u16string(u"2016-05-18 08.00.00.mp3"));
}

void LibraryTest::longNameReachesOnlyItsOwnFile()
{
    Fixture f;
    // The neighbour's name is the long name's first 23 units.
    const std::string longName = "2016-05-17 14.05.09.mp3 copy of the interview.mp3";
    f.Recording(longName);
    test::WriteBytes(f.Dir() + "2016-05-17 14.05.09.mp3", {'n'});
    QVERIFY(f.Start());
    int row = -1;
    for (int i = 0; i < f.program.Window().ListGetCount(kList); ++i) {
        if (f.Line(i).size() > 40) {
            row = i;
        }
    }
    QVERIFY(row >= 0);
    f.Select(row);
    QCOMPARE(f.program.Library().PlaybackPath(), f.Dir() + longName);
    QVERIFY(f.players.devices.back()->WaitForSamples(44100, std::chrono::seconds(5)));
    f.boxes.Script(ui::Answer::Yes);
    f.program.Window().SendCommand(res::ID_ITEMS_DELETEMP3);
    QVERIFY(!fs::exists(f.Dir() + longName));
    QCOMPARE(test::ReadBytes(f.Dir() + "2016-05-17 14.05.09.mp3"),
             (std::vector<std::uint8_t>{'n'}));
}

void LibraryTest::fileGoneSinceTheRebuild()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3");
    QVERIFY(f.Start());
    fs::remove(f.Dir() + "2016-05-17 14.05.09.mp3");
    f.Select(0);
    QCOMPARE(f.players.Errors().size(), std::size_t{1}); // the player says so itself
    QVERIFY(f.players.Errors()[0].contains(QStringLiteral("2016-05-17 14.05.09.mp3")));
    f.boxes.Script(ui::Answer::Yes);
    f.program.Window().SendCommand(res::ID_ITEMS_DELETEMP3);
    QCOMPARE(f.boxes.shown().size(), std::size_t{1}); // the question, and nothing more
    QVERIFY(QTest::qWaitFor([&] { return f.program.Window().ListGetCount(kList) == 0; }, 1500));
}

void LibraryTest::startingARecordingClosesThePlayer()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3", 3);
    QVERIFY(f.Start());
    f.Select(0);
    QPointer<library::PlayerWidget> player = f.Player();
    QVERIFY(player != nullptr);
    QTest::mouseClick(ui::qt::Control(f.program.Window(), res::IDC_RECORD_BUTTON), Qt::LeftButton);
    QVERIFY(player == nullptr);
    QVERIFY(f.program.Controller().RecordingActive());
    QVERIFY(f.device.WaitUntilIdle(std::chrono::seconds(5)));
    QTest::mouseClick(ui::qt::Control(f.program.Window(), res::IDC_RECORD_BUTTON), Qt::LeftButton);
}

void LibraryTest::whereNoTrashCanTakeItTheRecordingIsDeleted()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3");
    test::WriteBytes(f.dataHome.Trash(), {'t'}); // no Trash folder can be made there
    QVERIFY(f.Start());
    f.Select(0);
    f.boxes.Script(ui::Answer::Yes);
    f.program.Window().SendCommand(res::ID_ITEMS_DELETEMP3);
    QVERIFY(!fs::exists(f.Dir() + "2016-05-17 14.05.09.mp3"));
    QCOMPARE(f.boxes.shown().size(), std::size_t{1}); // the question, and nothing more
    QVERIFY(QTest::qWaitFor([&] { return f.program.Window().ListGetCount(kList) == 0; }, 1500));
    // Gone for good: the notice says so, and there is nothing to undo.
    QVERIFY(f.program.Window().Notice().find(u"cannot be brought back") != std::u16string::npos);
    QVERIFY(f.UndoButton() == nullptr);
    QTest::keyClick(f.List(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!fs::exists(f.Dir() + "2016-05-17 14.05.09.mp3"));
}

// Delete, then Undo (the notice's button, Ctrl+Z or the menu item): the file is back under its
// name and the Trash holds nothing of it, neither the file nor its description.
void LibraryTest::undoBringsTheRecordingBackAndEmptiesItsTrashEntry()
{
    const std::string name = "2016-05-17 14.05.09.mp3";
    for (const char* way : {"button", "Ctrl+Z", "menu"}) {
        Fixture f;
        f.Recording(name);
        const std::vector<std::uint8_t> bytes = test::ReadBytes(f.Dir() + name);
        QVERIFY(f.Start());
        f.DeleteLine(0);
        QVERIFY(!fs::exists(f.Dir() + name));
        QCOMPARE(f.program.Window().Notice(),
                 u"Moved \"" + platform::Utf8ToUtf16(name) + u"\" to the Trash.");
        QVERIFY(f.UndoButton() != nullptr);
        QVERIFY(QTest::qWaitFor([&] { return f.program.Window().ListGetCount(kList) == 0; }, 1500));
        if (std::string_view(way) == "button") {
            QTest::mouseClick(f.UndoButton(), Qt::LeftButton);
        } else if (std::string_view(way) == "Ctrl+Z") {
            QTest::keyClick(f.List(), Qt::Key_Z, Qt::ControlModifier);
        } else {
            ui::qt::MenuCommand(f.program.Window(), res::ID_ITEMS_UNDODELETE)->trigger();
        }
        QVERIFY2(test::ReadBytes(f.Dir() + name) == bytes, way);
        QVERIFY2(!fs::exists(f.dataHome.Trash() + "/files/" + name), way);
        QVERIFY2(!fs::exists(f.dataHome.Trash() + "/info/" + name + ".trashinfo"), way);
        QVERIFY2(f.program.Window().Notice().empty(), way);
        QVERIFY(QTest::qWaitFor([&] { return f.program.Window().ListGetCount(kList) == 1; }, 1500));
        // Once only: a second Undo finds nothing to bring back.
        const std::size_t boxes = f.boxes.shown().size();
        QTest::keyClick(f.List(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.boxes.shown().size(), boxes);
        QVERIFY(f.program.Window().Notice().empty());
    }
}

void LibraryTest::undoRefusesANameTakenMeanwhile()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3");
    f.Recording("2016-05-18 08.00.00.mp3");
    QVERIFY(f.Start());
    // Only the last delete can be undone.
    f.DeleteLine(1);
    QVERIFY(QTest::qWaitFor([&] { return f.program.Window().ListGetCount(kList) == 1; }, 1500));
    f.DeleteLine(0);
    const std::string name = "2016-05-18 08.00.00.mp3";
    test::WriteBytes(f.Dir() + name, {'n', 'e', 'w'});
    QTest::keyClick(f.List(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(test::ReadBytes(f.Dir() + name), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
    QVERIFY(fs::exists(f.dataHome.Trash() + "/files/" + name));
    QVERIFY(fs::exists(f.dataHome.Trash() + "/info/" + name + ".trashinfo"));
    const std::u16string notice = f.program.Window().Notice();
    QVERIFY2(notice.find(u"another file has that name") != std::u16string::npos,
             qPrintable(QString::fromStdU16String(notice)));
    // Still on offer once the name is free again.
    QVERIFY(f.UndoButton() != nullptr);
    fs::remove(f.Dir() + name);
    QTest::mouseClick(f.UndoButton(), Qt::LeftButton);
    QVERIFY(fs::file_size(f.Dir() + name) > 3);
    QVERIFY(!fs::exists(f.dataHome.Trash() + "/info/" + name + ".trashinfo"));
    QVERIFY(!fs::exists(f.Dir() + "2016-05-17 14.05.09.mp3"));
    QVERIFY(fs::exists(f.dataHome.Trash() + "/files/2016-05-17 14.05.09.mp3"));
}

// The folder is watched: what a file manager or a shell does in it shows without a restart, also
// in a folder chosen later.
void LibraryTest::filesChangedByAnotherProgramShowWithinTwoSeconds()
{
    Fixture f;
    f.Recording("2016-05-17 14.05.09.mp3");
    QVERIFY(f.Start());
    QCOMPARE(f.program.Window().ListGetCount(kList), 1);
    auto shows = [&](const std::vector<std::u16string>& names) {
        return QTest::qWaitFor(
            [&] {
                if (f.program.Window().ListGetCount(kList) != static_cast<int>(names.size())) {
                    return false;
                }
                for (std::size_t i = 0; i < names.size(); ++i) {
                    if (!f.Line(static_cast<int>(i)).starts_with(names[i] + u" - ")) {
                        return false;
                    }
                }
                return true;
            },
            2000);
    };
    test::WriteBytes(f.Dir() + "2016-06-01 10.00.00.mp3", {1, 2, 3});
    QVERIFY(shows({u"2016-06-01 10.00.00.mp3", u"2016-05-17 14.05.09.mp3"}));
    fs::remove(f.Dir() + "2016-05-17 14.05.09.mp3");
    QVERIFY(shows({u"2016-06-01 10.00.00.mp3"}));

    // Another storage folder, as Options saves it: that folder is watched from then on.
    const std::string other = f.Dir() + "other/";
    fs::create_directory(other);
    f.program.Settings().SetStorageFolder(platform::Utf8ToUtf16(other));
    QVERIFY(f.Rebuilt());
    QCOMPARE(f.program.Window().ListGetCount(kList), 0);
    test::WriteBytes(other + "x.mp3", {1});
    QVERIFY(shows({u"x.mp3"}));
}

void LibraryTest::nameThatIsNotUtf8PlaysAndDeletes()
{
    Fixture f;
    const std::string name = "Interview \xE9t\xE9 2016.mp3"; // Latin-1, as an old disk holds it
    f.Recording(name);
    QVERIFY(f.Start());
    QCOMPARE(f.program.Window().ListGetCount(kList), 1);
    f.Select(0);
    QCOMPARE(f.program.Library().PlaybackPath(), f.Dir() + name);
    QVERIFY2(f.players.Errors().empty(),
             f.players.Errors().empty() ? "" : qPrintable(f.players.Errors().front()));
    QVERIFY(f.players.devices.back()->WaitForSamples(44100, std::chrono::seconds(5)));
    f.boxes.Script(ui::Answer::Yes);
    f.program.Window().SendCommand(res::ID_ITEMS_DELETEMP3);
    QVERIFY(!fs::exists(f.Dir() + name));
    QVERIFY(QTest::qWaitFor([&] { return f.program.Window().ListGetCount(kList) == 0; }, 1500));
}

void LibraryTest::oddFilesAreRefusedWithoutBlockingTheWindow()
{
    Fixture f;
    const std::string fifo = f.Dir() + "2016-05-17 14.05.09.mp3";
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/null", f.Dir() + "2016-05-18 08.00.00.mp3");
    fs::create_directory(f.Dir() + "2016-05-19 10.00.00.mp3");
    QVERIFY(f.Start());
    QCOMPARE(f.program.Window().ListGetCount(kList), 3);
    for (int row = 0; row < 3; ++row) {
        const QString name = QString::fromStdU16String(f.Line(row).substr(0, 23));
        // A window stuck in opening the FIFO is set free by a writer, and the case fails.
        test::Watchdog watchdog(std::chrono::seconds(5), [&] {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
            }
        });
        f.Select(row);
        bool answered = false;
        QTimer::singleShot(0, f.List(), [&] { answered = true; });
        QVERIFY(QTest::qWaitFor([&] { return answered; }, 5000));
        watchdog.Disarm();
        QVERIFY2(!watchdog.Fired(), qPrintable(name + " blocked the window"));
        QCOMPARE(f.players.Errors().size(), static_cast<std::size_t>(row + 1));
        const QString error = f.players.Errors().back();
        QVERIFY2(error.contains(name) && error.contains(QStringLiteral("it is not a file")),
                 qPrintable(error));
    }
}

// The window destroyed first takes the player with it; the library forgets it and goes safely.
void LibraryTest::theWindowMayGoBeforeTheLibrary()
{
    test::TempFolder folder;
    test::WriteBytes(folder.File("2016-05-17 14.05.09.mp3"), {1, 2, 3});
    settings::SettingsRecord settings;
    settings.SetStorageFolder(platform::Utf8ToUtf16(folder.Path() + "/"));
    ScriptedMessageBoxes boxes;
    Players players;
    test::FixedClock clock;
    int listDirty = 1;
    auto window = std::make_unique<CCorvaneDlg>(boxes);
    library::RecordingsLibrary library(*window, boxes, settings, listDirty, players.Services(),
                                       clock);
    library.RefreshRecordingList();
    QCOMPARE(window->ListGetCount(kList), 1);
    window->ListSetCurSel(kList, 0);
    library.PlaySelected();
    QVERIFY(library.PlayerWindow() != nullptr);
    window.reset();
    QVERIFY(library.PlayerWindow() == nullptr);
}

} // namespace corvane::app

QTEST_MAIN(corvane::app::LibraryTest)
#include "LibraryTest.moc"
