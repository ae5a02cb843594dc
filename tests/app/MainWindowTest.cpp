/*
 * Drives the recorder's main dialog the way a user does, by menu commands, keys, clicks and
 * resizing, and checks what reaches the hooks behind it. A test builds a Fixture, changes hooks if
 * it needs to, and calls Start, which hands the hooks over and only then creates the window. The
 * Fixture's call log and status text are shared by hooks and test, so a test that compares the
 * whole log after a command clears it once Start has filled it. Questions get a scripted answer,
 * or a real modal window is closed by a ModalAnswerer, which is set up before the command that
 * opens the window.
 */
#include "ModalAnswerer.h"
#include "ScriptedMessageBoxes.h"
#include "app/CAboutDlg.h"
#include "app/CCorvaneDlg.h"
#include "resources/ResourceIds.h"
#include "ui/qt/QtDialog.h"
#include "ui/qt/QtMessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using corvane::test::ModalAnswerer;
using corvane::test::ScriptedMessageBoxes;

namespace corvane::app {
namespace {

// A main window whose hooks write what they were asked to do into `calls`.
struct Fixture {
    // Null picks the scripted boxes, so no real question window opens. A caller that passes its
    // own boxes must declare them before the Fixture, so that they outlive the dialog using them.
    explicit Fixture(ui::MessageBoxes* boxes = nullptr) : dlg(boxes != nullptr ? *boxes : scripted)
    {
        // The inner lambda keeps its own copy of the name, since the parameter is gone once log
        // returns. It also holds this Fixture's address, so the Fixture must stay where it was
        // built: in a copy the hooks would still write to the first one's log.
        auto log = [this](std::string name) { return [this, name] { calls.push_back(name); }; };
        hooks.loadSettings = log("loadSettings");
        hooks.toggleRecording = log("toggleRecording");
        hooks.playSelected = log("playSelected");
        hooks.deleteSelected = log("deleteSelected");
        hooks.showOptions = log("showOptions");
        hooks.beforeClose = log("beforeClose");
        hooks.clearStatusText = [this] {
            calls.push_back("clearStatusText");
            status.clear();
        };
        hooks.readStatusText = [this] { return status; };
        hooks.refreshRecordingList = [this] {
            calls.push_back("refreshRecordingList");
            // Reads the flag at the moment of the refresh and leaves it as it is, so a test can
            // see what a real handler would find.
            listDirtyAtRefresh = dlg.ListDirty();
        };
    }

    // With the hooks as the test has left them.
    bool Start()
    {
        // The hooks must be in place before Create, because creation already calls loadSettings
        // and, when it starts the timers, clearStatusText.
        dlg.SetHooks(hooks);
        dlg.Create();
        return QTest::qWaitForWindowExposed(ui::qt::Widget(dlg));
    }
    // Ignores order and repeats, which suits waiting for timer ticks. Tests that care about either
    // compare the whole of calls.
    bool Called(const std::string& name) const
    {
        return std::find(calls.begin(), calls.end(), name) != calls.end();
    }

    ScriptedMessageBoxes scripted;
    // Must stay below scripted: members are built in order of declaration, and the constructor may
    // pass scripted to the dialog.
    CCorvaneDlg dlg;
    CCorvaneDlg::Hooks hooks;
    std::vector<std::string> calls;
    // Not empty at first, so a test can tell a status cleared at start from one that was never
    // touched.
    std::u16string status = u"left over";
    // -1 means that no refresh has run yet, which neither 0 nor 1 could show.
    int listDirtyAtRefresh = -1;
};

} // namespace

// Qt Test runs the private slots. A slot whose name ends in _data fills a table first, and its
// namesake then runs once per row, fetching the columns by name.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initialisation();
    void timersAreStartedOnce();
    void firstTicksFillListAndEmptyStatus();
    void menuCommandsReachHandlers_data();
    void menuCommandsReachHandlers();
    void newRecordingShowsControlsFirst();
    void userSelectionPlays();
    void aboutBoxByMenuCommand();
    void quitAnsweredNoThenYes();
    void quitWithRealBoxWhileStatusKeepsRefreshing();
    void closingKeys_data();
    void closingKeys();
    void enterOnRecordButtonClicksIt();
    void defaultOptionsDialog();
    void shortcutsShownInTheMenusSendTheirCommands_data();
    void shortcutsShownInTheMenusSendTheirCommands();
    void enlargingGivesTheRoomToTheList();
};

void MainWindowTest::initialisation()
{
    Fixture f;
    QVERIFY(f.Start());
    CCorvaneDlg& dlg = f.dlg;
    QCOMPARE(ui::qt::Widget(dlg)->windowTitle(), QStringLiteral("Corvane(c)"));
    QCOMPARE(dlg.IconId(), res::IDR_MAINFRAME);
    QVERIFY(!ui::qt::Widget(dlg)->windowIcon().isNull());
    // value(0) gives an invalid size if the icon has none, so the comparison fails cleanly instead
    // of reading past the end.
    QCOMPARE(ui::qt::Widget(dlg)->windowIcon().availableSizes().value(0), QSize(48, 48));
    QVERIFY(ui::qt::MenuBar(dlg) != nullptr);
    // The exact list also fixes the order, settings before status, and shows that no list refresh
    // has run yet: the first one waits for the timer.
    QCOMPARE(f.calls, (std::vector<std::string>{"loadSettings", "clearStatusText"}));
    QVERIFY(f.status.empty());
    QVERIFY(dlg.TimersStarted());
    QVERIFY(dlg.HasTimer(res::TIMER_REFRESH_LIST));
    QVERIFY(dlg.HasTimer(res::TIMER_REFRESH_STATUS));
    QCOMPARE(dlg.ListDirty(), 1);
    QCOMPARE(ui::qt::Widget(dlg)->focusWidget(), ui::qt::Control(dlg, res::IDC_RECORDINGS_LIST));
    QCOMPARE(dlg.GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Start Record"));
    QVERIFY(!dlg.IsControlShown(res::IDC_STATUS_LABEL));
    // With a default button, Enter on the list could press it. Here Enter has to close the dialog
    // with IDOK, as closingKeys checks.
    QVERIFY(!ui::qt::ControlAs<QPushButton>(dlg, res::IDC_RECORD_BUTTON)->isDefault());
}

void MainWindowTest::timersAreStartedOnce()
{
    Fixture f;
    // Raised before creation, the flag makes the dialog skip the whole timer step, and clearing
    // the status belongs to that step. Loading settings and marking the list dirty still happen.
    f.dlg.TimersStarted() = true;
    QVERIFY(f.Start());
    QVERIFY(!f.dlg.HasTimer(res::TIMER_REFRESH_LIST));
    QVERIFY(!f.dlg.HasTimer(res::TIMER_REFRESH_STATUS));
    QCOMPARE(f.calls, (std::vector<std::string>{"loadSettings"})); // status left as it was
    QCOMPARE(f.status, std::u16string(u"left over"));
    QCOMPARE(f.dlg.ListDirty(), 1);
}

void MainWindowTest::firstTicksFillListAndEmptyStatus()
{
    Fixture f;
    QVERIFY(f.Start());
    // Start has already emptied the status text, so the label can only lose this word if a tick
    // copies the status into it.
    f.dlg.SetText(res::IDC_STATUS_LABEL, u"stale");
    // About a second after start both timers have ticked once.
    QVERIFY(QTest::qWaitFor([&] { return f.Called("refreshRecordingList"); }, 5000));
    // The flag must still be up when the hook runs. Lowering it is the hook's part, as the one in
    // userSelectionPlays does.
    QCOMPARE(f.listDirtyAtRefresh, 1);
    QVERIFY(QTest::qWaitFor([&] { return f.dlg.GetText(res::IDC_STATUS_LABEL).empty(); }, 5000));
    QVERIFY(!f.dlg.IsControlShown(res::IDC_STATUS_LABEL));
    // The label follows the status text, hidden or not, and is not shown by it.
    f.status = u"3";
    QVERIFY(QTest::qWaitFor([&] { return f.dlg.GetText(res::IDC_STATUS_LABEL) == u"3"; }, 5000));
    QVERIFY(!f.dlg.IsControlShown(res::IDC_STATUS_LABEL));
}

void MainWindowTest::menuCommandsReachHandlers_data()
{
    QTest::addColumn<int>("command");
    // Holds the name the Fixture logs for the hook, so a new row needs a hook that writes exactly
    // that word.
    QTest::addColumn<QString>("hook");
    QTest::newRow("New Recording") << res::ID_ITEMS_NEWRECORDING << "toggleRecording";
    QTest::newRow("Delete Mp3") << res::ID_ITEMS_DELETEMP3 << "deleteSelected";
    QTest::newRow("Options") << res::ID_OPTIONS_OPTIONS << "showOptions";
}

void MainWindowTest::menuCommandsReachHandlers()
{
    QFETCH(int, command);
    QFETCH(QString, hook);
    Fixture f;
    QVERIFY(f.Start());
    // Drops the start-up calls. trigger() runs the handler before it returns and no events are
    // processed in between, so a timer tick cannot slip into the comparison below.
    f.calls.clear();
    QAction* action = ui::qt::MenuCommand(f.dlg, command);
    QVERIFY(action != nullptr);
    action->trigger();
    QCOMPARE(f.calls, (std::vector<std::string>{hook.toStdString()}));
    QVERIFY(f.dlg.IsOpen());
}

void MainWindowTest::newRecordingShowsControlsFirst()
{
    Fixture f;
    bool shownAtToggle = false;
    f.hooks.toggleRecording = [&] {
        shownAtToggle = f.dlg.IsControlShown(res::IDC_STATUS_LABEL) &&
                        f.dlg.IsControlShown(res::IDC_RECORD_BUTTON);
    };
    QVERIFY(f.Start());
    // The label is hidden from the start, so now both controls are. The hook can only see both
    // shown if the command shows them before it toggles the recording.
    f.dlg.ShowControl(res::IDC_RECORD_BUTTON, false);
    ui::qt::MenuCommand(f.dlg, res::ID_ITEMS_NEWRECORDING)->trigger();
    QVERIFY(shownAtToggle);
}

void MainWindowTest::userSelectionPlays()
{
    Fixture f;
    // The list refresh fills the list; that alone plays nothing.
    f.hooks.refreshRecordingList = [&] {
        // Emptied first, so that a further refresh leaves two rows rather than four.
        f.dlg.ListResetContent(res::IDC_RECORDINGS_LIST);
        f.dlg.ListAddString(res::IDC_RECORDINGS_LIST, u"2016-05-17 14.05.09.mp3 -     480235");
        f.dlg.ListAddString(res::IDC_RECORDINGS_LIST, u"2016-05-17 14.01.00.mp3 -      12000");
        f.dlg.ListDirty() = 0;
    };
    QVERIFY(f.Start());
    // The hook lowers the flag after adding its rows, so once this wait ends row 1 is there to be
    // clicked.
    QVERIFY(QTest::qWaitFor([&] { return f.dlg.ListDirty() == 0; }, 5000));
    QVERIFY(!f.Called("playSelected"));

    auto* list = ui::qt::ControlAs<QListView>(f.dlg, res::IDC_RECORDINGS_LIST);
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the list
    // widget. Index (1, 0) is the second row, which is why the selection must be 1 afterwards.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    QVERIFY(f.Called("playSelected"));
    QCOMPARE(f.dlg.ListGetCurSel(res::IDC_RECORDINGS_LIST), 1);
}

void MainWindowTest::aboutBoxByMenuCommand()
{
    Fixture f;
    QVERIFY(f.Start());
    ModalAnswerer answerer;
    QString caption;
    QSize size;
    QStringList lines;
    // Set up before the command is triggered, because trigger() does not return until the modal
    // box is closed.
    answerer.Act([&](QWidget* w) {
        caption = w->windowTitle();
        auto* about = dynamic_cast<CAboutDlg*>(ui::qt::DialogOf(w));
        QVERIFY(about != nullptr);
        // Dialog units measure the inside of the window, without its frame. One is a quarter of
        // the average character width across and an eighth of the height down: 235 x 7 / 4 =
        // 411.25 and 127 x 14 / 8 = 222.25, with the fractions dropped.
        size = ui::qt::ClientArea(*about)->size();
        for (QLabel* label : ui::qt::Widget(*about)->findChildren<QLabel*>()) {
            lines << label->text();
        }
        QTest::keyClick(w, Qt::Key_Return); // OK is the default button
    });
    ui::qt::MenuCommand(f.dlg, res::ID_ABOUT_ABOUTCORVANE)->trigger();
    QVERIFY(answerer.answered());
    QCOMPARE(caption, QStringLiteral("About Corvane(c)"));
    // 235 x 127 dialog units in Courier New 9 bold, drawn as Liberation Mono 12 pixels high
    // (average width 7, height 14): 411.25 x 222.25 pixels.
    QCOMPARE(size, QSize(411, 222));
    // Joined so that the checks do not depend on which label holds a text or on the order in which
    // findChildren returns them.
    const QString all = lines.join('\n');
    QVERIFY2(all.contains("Corvane(c) version 1.0.0"), qPrintable(all));
    QVERIFY(all.contains("Shine"));
    QVERIFY(all.contains("libmpg123"));
    QVERIFY(all.contains("libpulse"));
    QVERIFY(all.contains("MIT"));
    QVERIFY(f.dlg.IsOpen());
}

void MainWindowTest::quitAnsweredNoThenYes()
{
    Fixture f;
    QVERIFY(f.Start());
    f.calls.clear();
    // Looks like a running recording, so that a No which reset the button would show.
    f.dlg.SetText(res::IDC_RECORD_BUTTON, u"Stop Record");
    f.scripted.Script(ui::Answer::No);
    ui::qt::MenuCommand(f.dlg, res::ID_FILE_QUITPROGRAM)->trigger();
    QCOMPARE(f.scripted.shown().size(), std::size_t{1});
    const auto& asked = f.scripted.shown().front();
    QCOMPARE(asked.kind, ScriptedMessageBoxes::Kind::Question);
    QCOMPARE(asked.text, std::u16string(u"Are you sure?"));
    QCOMPARE(asked.caption, std::u16string(u"Quit Program."));
    QCOMPARE(asked.owner, static_cast<ui::Dialog*>(&f.dlg));
    // No: nothing changes.
    QVERIFY(f.dlg.IsOpen());
    QVERIFY(f.calls.empty());
    QCOMPARE(f.dlg.GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Stop Record"));
    QVERIFY(f.dlg.HasTimer(res::TIMER_REFRESH_LIST));

    f.scripted.Script(ui::Answer::Yes);
    ui::qt::MenuCommand(f.dlg, res::ID_FILE_QUITPROGRAM)->trigger();
    QVERIFY(!f.dlg.IsOpen());
    QCOMPARE(f.dlg.Result(), res::IDOK);
    // The log was still empty after the No, so this one entry comes from the Yes alone.
    QCOMPARE(f.calls, (std::vector<std::string>{"beforeClose"}));
}

void MainWindowTest::quitWithRealBoxWhileStatusKeepsRefreshing()
{
    ui::QtMessageBoxes boxes;
    Fixture f(&boxes);
    QVERIFY(f.Start());
    // Set after Start, which clears the status. The label can then only show it through a timer
    // tick.
    f.status = u"7";
    ModalAnswerer answerer;
    // Answer No only once the once-a-second refresh has reached the label under the box.
    answerer.AnswerMessageBox(
        QMessageBox::No, [&] { return f.dlg.GetText(res::IDC_STATUS_LABEL) == u"7"; }, 500);
    ui::qt::MenuCommand(f.dlg, res::ID_FILE_QUITPROGRAM)->trigger();
    QVERIFY(answerer.answered());
    QCOMPARE(answerer.text, QStringLiteral("Are you sure?"));
    QCOMPARE(answerer.caption, QStringLiteral("Quit Program."));
    QCOMPARE(answerer.icon, QMessageBox::NoIcon);
    QCOMPARE(answerer.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(answerer.defaultButton, QMessageBox::Yes);
    QVERIFY(f.dlg.IsOpen());

    answerer.AnswerMessageBox(QMessageBox::Yes);
    ui::qt::MenuCommand(f.dlg, res::ID_FILE_QUITPROGRAM)->trigger();
    QVERIFY(answerer.answered());
    QVERIFY(!f.dlg.IsOpen());
}

void MainWindowTest::closingKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << res::IDCANCEL;
    QTest::newRow("Enter on the list") << int(Qt::Key_Return) << res::IDOK;
    QTest::newRow("keypad Enter on the list") << int(Qt::Key_Enter) << res::IDOK;
    // 0 stands for no key: closingKeys then closes the window itself, as its close button would.
    QTest::newRow("close button") << 0 << res::IDCANCEL;
}

void MainWindowTest::closingKeys()
{
    QFETCH(int, key);
    QFETCH(int, result);
    Fixture f;
    QVERIFY(f.Start());
    f.calls.clear();
    if (key == 0) {
        ui::qt::Widget(f.dlg)->close();
    } else {
        // Right after start the focus is on the list.
        QTest::keyClick(ui::qt::Widget(f.dlg)->focusWidget(), Qt::Key(key));
    }
    QVERIFY(!f.dlg.IsOpen());
    QCOMPARE(f.dlg.Result(), result);
    // Whichever way the dialog is closed, beforeClose must run, and only once.
    QCOMPARE(f.calls, (std::vector<std::string>{"beforeClose"}));
    QVERIFY(f.scripted.shown().empty()); // no question on these ways out
}

void MainWindowTest::enterOnRecordButtonClicksIt()
{
    Fixture f;
    QVERIFY(f.Start());
    f.calls.clear();
    QWidget* button = ui::qt::Control(f.dlg, res::IDC_RECORD_BUTTON);
    // Tab from the list must land on the button, so this also checks the tab order.
    QTest::keyClick(ui::qt::Widget(f.dlg)->focusWidget(), Qt::Key_Tab);
    QCOMPARE(ui::qt::Widget(f.dlg)->focusWidget(), button);
    // The same key closes the dialog when the list has the focus; on the button it must only
    // click.
    QTest::keyClick(button, Qt::Key_Return);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(f.calls, (std::vector<std::string>{"toggleRecording", "toggleRecording"}));
    QVERIFY(f.dlg.IsOpen());
}

void MainWindowTest::defaultOptionsDialog()
{
    Fixture f;
    // Without this hook the dialog opens its own Options window.
    f.hooks.showOptions = nullptr;
    QVERIFY(f.Start());
    for (int closeKey : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
        // A new one each time round, so answered() cannot still be true from the key before.
        ModalAnswerer answerer;
        QString caption;
        answerer.Act([&](QWidget* w) {
            caption = w->windowTitle();
            QTest::keyClick(w, Qt::Key(closeKey)); // Save is the default button
        });
        ui::qt::MenuCommand(f.dlg, res::ID_OPTIONS_OPTIONS)->trigger();
        QVERIFY(answerer.answered());
        QCOMPARE(caption, QStringLiteral("Options"));
    }
    QVERIFY(f.dlg.IsOpen());
}

void MainWindowTest::shortcutsShownInTheMenusSendTheirCommands_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("shortcut");
    // Either the name of a logged hook, or "question" or "about box", which the test checks in
    // their own way because those commands have no hook here.
    QTest::addColumn<QString>("effect");
    QTest::newRow("New Recording") << res::ID_ITEMS_NEWRECORDING << "Ctrl+R"
                                   << "toggleRecording";
    QTest::newRow("Delete Mp3") << res::ID_ITEMS_DELETEMP3 << "Del"
                                << "deleteSelected";
    QTest::newRow("Quit Program") << res::ID_FILE_QUITPROGRAM << "Ctrl+Q"
                                  << "question";
    QTest::newRow("About Corvane") << res::ID_ABOUT_ABOUTCORVANE << "F1"
                                   << "about box";
}

void MainWindowTest::shortcutsShownInTheMenusSendTheirCommands()
{
    QFETCH(int, command);
    QFETCH(QString, shortcut);
    QFETCH(QString, effect);
    Fixture f;
    QVERIFY(f.Start());
    // Qt delivers a window's shortcuts only while that window is active; being exposed is not
    // enough.
    ui::qt::Widget(f.dlg)->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(ui::qt::Widget(f.dlg)));
    f.calls.clear();
    // The menu item shows the keys beside its text, which stays as it was.
    QAction* item = ui::qt::MenuCommand(f.dlg, command);
    // The portable form does not change with the language or the platform, so it can be compared
    // with the table.
    QCOMPARE(item->shortcut().toString(QKeySequence::PortableText), shortcut);
    // Qt treats what follows a tab in an item's text as its shortcut column, so the keys must come
    // from the shortcut property alone.
    QVERIFY(!item->text().contains('\t'));

    ModalAnswerer answerer;
    QString opened;
    answerer.Act([&](QWidget* w) {
        opened = w->windowTitle();
        w->close();
    });
    // Prepared for every row, though only Quit asks. No keeps the window open, which the last
    // check relies on.
    f.scripted.Script(ui::Answer::No);
    const QKeySequence keys(shortcut, QKeySequence::PortableText);
    QTest::keySequence(ui::qt::Widget(f.dlg)->focusWidget(), keys); // the list has the focus
    if (effect == "question") {
        QCOMPARE(f.scripted.shown().size(), std::size_t{1});
        QCOMPARE(f.scripted.shown()[0].caption, std::u16string(u"Quit Program."));
    } else if (effect == "about box") {
        QVERIFY(answerer.answered());
        QCOMPARE(opened, QStringLiteral("About Corvane(c)"));
    } else {
        QCOMPARE(f.calls, (std::vector<std::string>{effect.toStdString()}));
    }
    QVERIFY(f.dlg.IsOpen());
}

void MainWindowTest::enlargingGivesTheRoomToTheList()
{
    Fixture f;
    QVERIFY(f.Start());
    CCorvaneDlg& dlg = f.dlg;
    QVERIFY(ui::qt::Widget(dlg)->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QSize start = ui::qt::Widget(dlg)->size();
    QCOMPARE(ui::qt::Widget(dlg)->minimumSize(), start); // the template's size is the smallest
    QVERIFY(ui::qt::Widget(dlg)->maximumSize().width() > start.width() &&
            ui::qt::Widget(dlg)->maximumSize().height() > start.height());
    // Positions are taken relative to the window, so they compare correctly even if a control sits
    // inside an inner widget.
    auto place = [&](int id) {
        const QWidget* c = ui::qt::Control(dlg, id);
        return QRect(c->mapTo(ui::qt::Widget(dlg), QPoint(0, 0)), c->size());
    };
    const QRect list = place(res::IDC_RECORDINGS_LIST);
    const QRect button = place(res::IDC_RECORD_BUTTON);
    const QRect label = place(res::IDC_STATUS_LABEL);

    const QSize more(300, 200);
    ui::qt::Widget(dlg)->resize(start + more);
    // The window system may apply a resize later, so this waits for the size before the controls
    // are measured.
    QTRY_COMPARE(ui::qt::Widget(dlg)->size(), start + more);
    // Only the right and bottom edges move: the list grows by 300 x 200 while its top left corner
    // stays. The button and label move 300 to the right.
    QCOMPARE(place(res::IDC_RECORDINGS_LIST), list.adjusted(0, 0, more.width(), more.height()));
    // The button and the label keep their distances to the top and right edges, and their sizes.
    QCOMPARE(place(res::IDC_RECORD_BUTTON), button.translated(more.width(), 0));
    QCOMPARE(place(res::IDC_STATUS_LABEL), label.translated(more.width(), 0));

    // Back at the template's size every control is where the template puts it; smaller is not
    // possible.
    ui::qt::Widget(dlg)->resize(start - QSize(50, 50));
    // The request was 50 below the start size both ways, and the minimum size holds it at start.
    QTRY_COMPARE(ui::qt::Widget(dlg)->size(), start);
    QCOMPARE(place(res::IDC_RECORDINGS_LIST), list);
    QCOMPARE(place(res::IDC_RECORD_BUTTON), button);
    QCOMPARE(place(res::IDC_STATUS_LABEL), label);
}

} // namespace corvane::app

// Creates the QApplication and runs the slots. The moc output is included below because a Q_OBJECT
// class defined in a .cpp file needs it in the same unit.
QTEST_MAIN(corvane::app::MainWindowTest)
#include "MainWindowTest.moc"
