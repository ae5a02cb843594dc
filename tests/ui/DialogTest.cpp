#include "ui/Dialog.h"

#include "ModalAnswerer.h"
#include "resources/ResourceIds.h"
#include "ui/qt/DialogUnits.h"
#include "ui/qt/QtDialog.h"
#include "ui/qt/QtMessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <vector>

using corvane::res::ControlKind;
namespace st = corvane::res::style;

namespace corvane::ui {
namespace {

// A dialog of the test's own: an edit field, a default button 10, a button 11, a list box 12
// and a combo box 13.
res::DialogTemplate SmallTemplate(bool withDefaultButton)
{
    res::DialogTemplate t;
    t.id = 9000;
    t.caption = u"Small";
    t.fontFace = u"Courier New";
    t.pointSize = 10;
    t.bold = true;
    t.cx = 160;
    t.cy = 100;
    t.controls = {
        {20, ControlKind::Edit, u"", 7, 7, 100, 12, st::Border | st::TabStop},
        {10, ControlKind::PushButton, u"Go", 7, 70, 50, 14,
         st::TabStop | (withDefaultButton ? st::DefaultButton : 0u)},
        {11, ControlKind::PushButton, u"Other", 60, 70, 50, 14, st::TabStop},
        {12, ControlKind::ListBox, u"", 7, 24, 70, 40, st::Notify | st::VScroll | st::TabStop},
        {13, ControlKind::ComboBox, u"", 80, 24, 70, 40, st::TabStop},
    };
    return t;
}

} // namespace

class DialogTest : public QObject {
    Q_OBJECT

private slots:
    void dialogUnitsRound_data();
    void dialogUnitsRound();
    void mainWindowTemplateGeometry();
    void controlsById();
    void getTextMaximum_data();
    void getTextMaximum();
    void listBox();
    void comboBoxKeepsItsField();
    void enterAndEscapeRouting();
    void enterWithoutDefaultButtonSendsCommand1();
    void closeButtonSendsCommand2();
    void timersTickWhileMessageBoxIsOpen();
    void menuCommandsAndMnemonics();
    void messageBoxesAreWideEnoughForTheirCaptions();
    void noticeSitsAboveTheStripAndGivesItsSpaceBack();
    void captionIconMenuAndParent();
    void postedTasksRunAfterTheHandlerAndNotAfterTheDialog();
    void layoutListenerFollowsEveryLayout();
    void frozenListDoesNotRepaint();
};

void DialogTest::dialogUnitsRound_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("dlu");
    QTest::addColumn<int>("x"); // dlu * base / 4, rounded
    QTest::addColumn<int>("y"); // dlu * base / 8, rounded
    QTest::newRow("zero") << 9 << 0 << 0 << 0;
    QTest::newRow("quarter rounds up at .5") << 6 << 1 << 2 << 1; // 1.5 -> 2, 0.75 -> 1
    QTest::newRow("below half rounds down") << 5 << 1 << 1 << 1;  // 1.25 -> 1, 0.625 -> 1
    QTest::newRow("exact") << 8 << 7 << 14 << 7;
    QTest::newRow("large") << 9 << 238 << 536 << 268; // 535.5 -> 536, 267.75 -> 268
    QTest::newRow("negative mirrors") << 6 << -1 << -2 << -1;
}

void DialogTest::dialogUnitsRound()
{
    QFETCH(int, base);
    QFETCH(int, dlu);
    QFETCH(int, x);
    QFETCH(int, y);
    const ui::DialogBaseUnits units{base, base};
    QCOMPARE(ui::DluToPixelsX(units, dlu), x);
    QCOMPARE(ui::DluToPixelsY(units, dlu), y);
}

void DialogTest::mainWindowTemplateGeometry()
{
    ui::Dialog dlg(res::IDD_CORVANE_DIALOG);
    const QFont font = ui::TemplateFont(u"Courier New", 11, true);
    // fontconfig maps the template's family to its metric twin.
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Mono"));
    QVERIFY(QFontInfo(font).bold());

    // Liberation Mono bold at 11 points is drawn 15 pixels high on the offscreen platform's
    // 96 dots per inch: 9-pixel glyphs (0.6 em) give an average width of 9, and ascent 12 plus
    // descent 5 a character height of 17.
    QCOMPARE(ui::qt::BaseUnits(dlg).avgCharWidth, 9);
    QCOMPARE(ui::qt::BaseUnits(dlg).charHeight, 17);

    // Button at 175, 21, 56 x 164 dialog units: 393.75, 44.625, 126, 348.5 pixels, rounded.
    QCOMPARE(ui::qt::Control(dlg, res::IDC_RECORD_BUTTON)->geometry(), QRect(394, 45, 126, 349));
    // 238 x 200 dialog units: 535.5 x 425.
    QCOMPARE(ui::qt::ClientArea(dlg)->size(), QSize(536, 425));
    QCOMPARE(ui::qt::Control(dlg, res::IDC_RECORD_BUTTON)->font().family(), font.family());
}

void DialogTest::controlsById()
{
    ui::Dialog dlg(res::IDD_CORVANE_DIALOG);
    QCOMPARE(ui::qt::Widget(dlg)->windowTitle(), QStringLiteral("Corvane(c)"));
    QVERIFY(ui::qt::ControlAs<QListView>(dlg, res::IDC_RECORDINGS_LIST) != nullptr);
    auto* button = ui::qt::ControlAs<QPushButton>(dlg, res::IDC_RECORD_BUTTON);
    QVERIFY(button != nullptr);
    QVERIFY(!button->isDefault());
    QVERIFY(ui::qt::ControlAs<QLabel>(dlg, res::IDC_STATUS_LABEL) != nullptr);
    QVERIFY(ui::qt::Control(dlg, 4242) == nullptr);

    QCOMPARE(dlg.GetText(res::IDC_RECORD_BUTTON), std::u16string(u"Start Record"));
    QCOMPARE(dlg.GetText(res::IDC_STATUS_LABEL), std::u16string(u"0"));
    QVERIFY(!dlg.IsControlShown(res::IDC_STATUS_LABEL));
    QVERIFY(dlg.IsControlShown(res::IDC_RECORD_BUTTON));

    dlg.SetText(res::IDC_STATUS_LABEL, u"12");
    dlg.ShowControl(res::IDC_STATUS_LABEL, true);
    QCOMPARE(dlg.GetText(res::IDC_STATUS_LABEL), std::u16string(u"12"));
    QVERIFY(dlg.IsControlShown(res::IDC_STATUS_LABEL));
    // Texts are shown as they are, never as markup.
    dlg.SetText(res::IDC_STATUS_LABEL, u"<b>x</b>");
    QCOMPARE(ui::qt::ControlAs<QLabel>(dlg, res::IDC_STATUS_LABEL)->textFormat(), Qt::PlainText);
    // Unknown ids are ignored.
    dlg.SetText(4242, u"x");
    QCOMPARE(dlg.GetText(4242, 10), std::u16string());
}

void DialogTest::getTextMaximum_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no room") << "Stop Record" << 0 << "";
    QTest::newRow("room for the terminator only") << "Stop Record" << 1 << "";
    QTest::newRow("cut to max - 1") << "Stop Record" << 5 << "Stop";
    QTest::newRow("exactly fits") << "Stop Record" << 12 << "Stop Record";
    QTest::newRow("larger buffer") << "Stop Record" << 200 << "Stop Record";
    QTest::newRow("negative") << "abc" << -3 << "";
    // U+1F3A4 (microphone) is a surrogate pair: never cut in half.
    QTest::newRow("pair kept whole")
        << QString::fromUtf8("ab\xF0\x9F\x8E\xA4") << 5 << QString::fromUtf8("ab\xF0\x9F\x8E\xA4");
    QTest::newRow("pair dropped whole") << QString::fromUtf8("ab\xF0\x9F\x8E\xA4") << 4 << "ab";
}

void DialogTest::getTextMaximum()
{
    QFETCH(QString, text);
    QFETCH(int, max);
    QFETCH(QString, expected);
    ui::Dialog dlg(SmallTemplate(true));
    // The same rule for an edit field and a combo box's field.
    for (int id : {20, 13}) {
        dlg.SetText(id, text.toStdU16String());
        QCOMPARE(QString::fromStdU16String(dlg.GetText(id, max)), expected);
    }
}

void DialogTest::listBox()
{
    ui::Dialog dlg(SmallTemplate(true));
    int notifications = 0;
    int selAtNotification = -2;
    dlg.OnSelChange(12, [&] {
        ++notifications;
        selAtNotification = dlg.ListGetCurSel(12);
    });
    dlg.Create();
    QVERIFY(QTest::qWaitForWindowExposed(ui::qt::Widget(dlg)));

    QCOMPARE(dlg.ListGetCount(12), 0);
    QCOMPARE(dlg.ListGetCurSel(12), -1);
    QCOMPARE(dlg.ListAddString(12, u"b line"), 0);
    QCOMPARE(dlg.ListAddString(12, u"a line"), 1); // unsorted: appended at the end
    QCOMPARE(dlg.ListAddString(12, u"c line"), 2);
    QCOMPARE(dlg.ListGetCount(12), 3);
    QCOMPARE(dlg.ListGetText(12, 1), std::u16string(u"a line"));
    QCOMPARE(dlg.ListGetText(12, 3), std::u16string());
    QCOMPARE(dlg.ListGetText(12, -1), std::u16string());
    QCOMPARE(dlg.ListGetCurSel(12), -1); // giving the list focus selects nothing either
    ui::qt::Control(dlg, 12)->setFocus();
    QCOMPARE(dlg.ListGetCurSel(12), -1);
    QCOMPARE(notifications, 0);

    // A click by the user notifies, with the selection already in place.
    auto* list = ui::qt::ControlAs<QListView>(dlg, 12);
    const QRect row2 = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row2.center());
    QCOMPARE(notifications, 1);
    QCOMPARE(selAtNotification, 2);
    QCOMPARE(dlg.ListGetCurSel(12), 2);
    // So does a move with the keyboard.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(notifications, 2);
    QCOMPARE(selAtNotification, 1);

    // Changes by the program do not.
    dlg.ListSetCurSel(12, 0);
    QCOMPARE(dlg.ListGetCurSel(12), 0);
    dlg.ListResetContent(12);
    QCOMPARE(dlg.ListGetCount(12), 0);
    QCOMPARE(dlg.ListGetCurSel(12), -1);
    QCOMPARE(notifications, 2);
}

void DialogTest::comboBoxKeepsItsField()
{
    ui::Dialog dlg(SmallTemplate(true));
    for (const char16_t* item : {u"32", u"40", u"48"}) {
        dlg.ComboAddString(13, item);
    }
    dlg.SetText(13, u"40");
    QCOMPARE(dlg.ComboGetCount(13), 3);
    QCOMPARE(dlg.ComboGetItem(13, 2), std::u16string(u"48"));
    QCOMPARE(dlg.GetText(13), std::u16string(u"40"));
    QCOMPARE(ui::qt::ControlAs<QComboBox>(dlg, 13)->currentIndex(),
             -1); // no item selected by adding
    dlg.ComboAddString(13, u"56");
    QCOMPARE(dlg.GetText(13), std::u16string(u"40"));

    // Enter in the field does not add the typed text to the list.
    dlg.Create();
    QVERIFY(QTest::qWaitForWindowExposed(ui::qt::Widget(dlg)));
    dlg.OnCommand(10, [] {});
    auto* combo = ui::qt::ControlAs<QComboBox>(dlg, 13);
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "77");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QCOMPARE(dlg.ComboGetCount(13), 4);
    QCOMPARE(dlg.GetText(13), std::u16string(u"77"));
}

void DialogTest::enterAndEscapeRouting()
{
    ui::Dialog dlg(SmallTemplate(true));
    std::vector<int> commands;
    for (int id : {10, 11}) {
        dlg.OnCommand(id, [&commands, id] { commands.push_back(id); });
    }
    int edits = 0;
    dlg.OnEditChange(20, [&] { ++edits; });
    dlg.Create();
    QVERIFY(QTest::qWaitForWindowExposed(ui::qt::Widget(dlg)));
    QCOMPARE(ui::qt::Widget(dlg)->focusWidget(), ui::qt::Control(dlg, 20)); // the first tab stop

    QTest::keyClicks(ui::qt::Control(dlg, 20), "ab");
    QCOMPARE(edits, 2);
    QTest::keyClick(ui::qt::Control(dlg, 20), Qt::Key_Return); // in the field: the default button
    QTest::keyClick(ui::qt::Control(dlg, 12), Qt::Key_Enter);  // in the list: the default button
    ui::qt::Control(dlg, 11)->setFocus();
    QTest::keyClick(ui::qt::Control(dlg, 11), Qt::Key_Return); // on a button: that button
    QTest::keyClick(ui::qt::Control(dlg, 11), Qt::Key_Space);
    QTest::mouseClick(ui::qt::Control(dlg, 10), Qt::LeftButton);
    QCOMPARE(commands, (std::vector<int>{10, 10, 11, 11, 10}));
    QVERIFY(dlg.IsOpen());

    // Escape with no handler for command 2: cancel closes with 2.
    QTest::keyClick(ui::qt::Control(dlg, 11), Qt::Key_Escape);
    QVERIFY(!dlg.IsOpen());
    QCOMPARE(dlg.Result(), res::IDCANCEL);
}

void DialogTest::enterWithoutDefaultButtonSendsCommand1()
{
    ui::Dialog dlg(SmallTemplate(false));
    dlg.Create();
    QVERIFY(QTest::qWaitForWindowExposed(ui::qt::Widget(dlg)));
    QTest::keyClick(ui::qt::Control(dlg, 20), Qt::Key_Return);
    QVERIFY(!dlg.IsOpen());
    QCOMPARE(dlg.Result(), res::IDOK);
}

void DialogTest::closeButtonSendsCommand2()
{
    ui::Dialog dlg(SmallTemplate(true));
    int cancels = 0;
    dlg.OnCommand(res::IDCANCEL, [&] { ++cancels; });
    dlg.Create();
    QVERIFY(QTest::qWaitForWindowExposed(ui::qt::Widget(dlg)));
    ui::qt::Widget(dlg)->close(); // what the caption's close button does
    QCOMPARE(cancels, 1);
    QVERIFY(dlg.IsOpen()); // the handler decides; this one keeps the dialog
    QTest::keyClick(ui::qt::Widget(dlg), Qt::Key_Escape);
    QCOMPARE(cancels, 2);
    dlg.OnCommand(res::IDCANCEL, [&] { dlg.OnCancel(); });
    ui::qt::Widget(dlg)->close();
    QVERIFY(!dlg.IsOpen());
}

void DialogTest::timersTickWhileMessageBoxIsOpen()
{
    ui::Dialog dlg(SmallTemplate(true));
    int ticks = 0;
    dlg.Create();
    dlg.SetTimer(7, 20, [&] { ++ticks; });
    QVERIFY(dlg.HasTimer(7));

    // The test answers the real box only after the timer has ticked three times inside it.
    int ticksWhenOpened = -1;
    test::ModalAnswerer answerer;
    answerer.AnswerMessageBox(QMessageBox::Yes, [&] {
        if (ticksWhenOpened < 0) {
            ticksWhenOpened = ticks;
        }
        return ticks >= ticksWhenOpened + 3;
    });
    ui::QtMessageBoxes boxes;
    const ui::Answer answer = boxes.AskYesNo(&dlg, u"Delete it?", u"Question", ui::Answer::No);
    QVERIFY(answerer.answered());
    QCOMPARE(answer, ui::Answer::Yes);
    QVERIFY(ticks >= ticksWhenOpened + 3);
    QCOMPARE(answerer.text, QStringLiteral("Delete it?"));
    QCOMPARE(answerer.caption, QStringLiteral("Question"));
    QCOMPARE(answerer.icon, QMessageBox::NoIcon);
    QCOMPARE(answerer.defaultButton, QMessageBox::No);
    QCOMPARE(answerer.buttons, QMessageBox::Yes | QMessageBox::No);

    // Escape on a Yes/No box answers No.
    answerer.Act([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    QCOMPARE(boxes.AskYesNo(&dlg, u"Sure?", u"Q", ui::Answer::Yes), ui::Answer::No);
    QVERIFY(answerer.answered());

    dlg.KillTimer(7);
    QVERIFY(!dlg.HasTimer(7));
}

void DialogTest::menuCommandsAndMnemonics()
{
    ui::Dialog dlg(SmallTemplate(true));
    QVERIFY(!dlg.SetMenu(4242));
    QVERIFY(dlg.SetMenu(res::IDR_MENU));
    QMenuBar* bar = ui::qt::MenuBar(dlg);
    QVERIFY(bar != nullptr);
    QVERIFY(dlg.SetMenu(res::IDR_MENU)); // again: the same bar stays
    QCOMPARE(ui::qt::MenuBar(dlg), bar);

    QStringList popups;
    for (QAction* a : bar->actions()) {
        popups << a->text();
    }
    QCOMPARE(popups, (QStringList{"&File", "&Items", "&Options", "&About"}));
    QCOMPARE(ui::qt::MenuCommand(dlg, res::ID_ITEMS_DELETEMP3)->text(),
             QStringLiteral("&Delete Mp3"));
    // The client area starts below the menu bar; the controls keep their places in it.
    QCOMPARE(ui::qt::ClientArea(dlg)->y(), bar->height());
    QCOMPARE(ui::qt::Widget(dlg)->height(), bar->height() + ui::qt::ClientArea(dlg)->height());

    std::vector<int> commands;
    for (int id : {res::ID_FILE_QUITPROGRAM, res::ID_ITEMS_NEWRECORDING}) {
        dlg.OnCommand(id, [&commands, id] { commands.push_back(id); });
    }
    dlg.Create();
    QVERIFY(QTest::qWaitForWindowExposed(ui::qt::Widget(dlg)));
    ui::qt::MenuCommand(dlg, res::ID_FILE_QUITPROGRAM)->trigger();
    QCOMPARE(commands, (std::vector<int>{res::ID_FILE_QUITPROGRAM}));

    // Keyboard: Alt+I opens "&Items", N chooses "&New Recording".
    ui::qt::Widget(dlg)->activateWindow();
    QTest::keyClick(ui::qt::Widget(dlg), Qt::Key_I, Qt::AltModifier);
    QMenu* items = bar->actions().at(1)->menu();
    QVERIFY(QTest::qWaitFor([&] { return items->isVisible(); }, 2000));
    QTest::keyClick(items, Qt::Key_N);
    QVERIFY(QTest::qWaitFor([&] { return commands.size() == 2; }, 2000));
    QCOMPARE(commands.back(), res::ID_ITEMS_NEWRECORDING);
}

// The window manager cuts a caption wider than its window ("Quit ... gram."): every box leaves
// room for its whole caption in the title font, beside the caption's icon and close button.
void DialogTest::messageBoxesAreWideEnoughForTheirCaptions()
{
    ui::Dialog dlg(SmallTemplate(true));
    dlg.Create();
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    ui::QtMessageBoxes boxes;
    for (const char16_t* caption : {u"Quit Program.", u"Delete the recording?"}) {
        const QString text = QString::fromStdU16String(caption);
        int width = 0;
        test::ModalAnswerer answerer;
        answerer.Act([&](QWidget* box) {
            width = box->width();
            box->close();
        });
        if (text.startsWith("Quit")) {
            QCOMPARE(boxes.AskYesNo(&dlg, u"Are you sure?", caption, ui::Answer::Yes),
                     ui::Answer::No);
        } else {
            boxes.Warn(&dlg, u"x", caption);
        }
        QVERIFY(answerer.answered());
        const int needed = title.horizontalAdvance(text) + 4 * title.height();
        QVERIFY2(
            width >= needed,
            qPrintable(QStringLiteral("%1: %2 of %3 pixels").arg(text).arg(width).arg(needed)));
    }
}

// A notice goes between the controls and the bottom strip, wrapped to the dialog's width; the
// dialog grows to hold both, and shrinks back when the notice is removed.
void DialogTest::noticeSitsAboveTheStripAndGivesItsSpaceBack()
{
    Dialog dlg(SmallTemplate(true));
    dlg.Create();
    QVERIFY(QTest::qWaitForWindowExposed(ui::qt::Widget(dlg)));
    QLabel strip(QStringLiteral("strip"), ui::qt::Widget(dlg));
    ui::qt::SetBottomStrip(dlg, &strip);
    const int withStrip = ui::qt::Widget(dlg)->height();
    const QRect client = ui::qt::ClientArea(dlg)->geometry();

    const std::u16string text(u"The chosen input is not connected, so this recording is from the "
                              u"default input instead; the choice is kept for when it returns.");
    dlg.ShowNotice(text);
    auto* notice = ui::qt::Widget(dlg)->findChild<QLabel*>(QStringLiteral("notice"));
    QVERIFY(notice != nullptr && notice->isVisible());
    QCOMPARE(dlg.Notice(), text);
    QCOMPARE(notice->geometry().top(), client.bottom() + 1);
    QCOMPARE(notice->width(), client.width());
    QVERIFY(notice->height() > 2 * QFontMetrics(ui::qt::DialogFont(dlg)).height()); // wrapped
    QCOMPARE(strip.geometry().top(), notice->geometry().bottom() + 1);
    QCOMPARE(ui::qt::Widget(dlg)->height(), withStrip + notice->height());
    QCOMPARE(notice->font().family(), ui::qt::DialogFont(dlg).family());

    dlg.ShowNotice(u"");
    QVERIFY(dlg.Notice().empty());
    QVERIFY(!notice->isVisible());
    QCOMPARE(ui::qt::Widget(dlg)->height(), withStrip);
    QCOMPARE(strip.geometry().top(), client.bottom() + 1);
}

void DialogTest::captionIconMenuAndParent()
{
    Dialog parent(SmallTemplate(true));
    QCOMPARE(parent.Caption(), std::u16string(u"Small"));
    parent.SetCaption(u"Other");
    QCOMPARE(parent.Caption(), std::u16string(u"Other"));
    QCOMPARE(qt::Widget(parent)->windowTitle(), QStringLiteral("Other"));
    QCOMPARE(parent.IconId(), 0);
    parent.SetIcon(res::IDR_MAINFRAME);
    QCOMPARE(parent.IconId(), res::IDR_MAINFRAME);
    QVERIFY(!qt::Widget(parent)->windowIcon().isNull());
    QCOMPARE(parent.MenuId(), 0);
    QVERIFY(!parent.SetMenu(4242));
    QCOMPARE(parent.MenuId(), 0);
    QVERIFY(parent.SetMenu(res::IDR_MENU));
    QCOMPARE(parent.MenuId(), res::IDR_MENU);
    QVERIFY(parent.HasControl(12));
    QVERIFY(!parent.HasControl(4242));

    // A child's window is owned by its parent's; each window leads back to its dialog.
    Dialog child(SmallTemplate(false), &parent);
    QCOMPARE(child.Parent(), &parent);
    QCOMPARE(qt::Widget(child)->parentWidget(), qt::Widget(parent));
    QCOMPARE(qt::DialogOf(qt::Widget(child)), &child);
    QCOMPARE(qt::DialogOf(qt::Control(child, 12)), nullptr);
    QCOMPARE(qt::DialogOf(nullptr), nullptr);
}

void DialogTest::postedTasksRunAfterTheHandlerAndNotAfterTheDialog()
{
    auto dlg = std::make_unique<Dialog>(SmallTemplate(true));
    std::vector<std::string> order;
    dlg->OnCommand(10, [&] {
        dlg->Post([&] { order.push_back("posted"); });
        order.push_back("handler");
    });
    dlg->Create();
    dlg->SendCommand(10);
    QCOMPARE(order, (std::vector<std::string>{"handler"}));
    QTRY_COMPARE(order, (std::vector<std::string>{"handler", "posted"}));

    bool ran = false;
    dlg->Post([&] { ran = true; });
    dlg.reset();
    QCoreApplication::processEvents();
    QVERIFY(!ran);
}

void DialogTest::layoutListenerFollowsEveryLayout()
{
    Dialog dlg(res::IDD_CORVANE_DIALOG);
    QRect listSeen;
    int calls = 0;
    dlg.OnLayout([&] {
        ++calls;
        listSeen = qt::Control(dlg, res::IDC_RECORDINGS_LIST)->geometry();
    });
    dlg.Create();
    QVERIFY(QTest::qWaitForWindowExposed(qt::Widget(dlg)));
    QVERIFY(calls >= 1); // the layout at showing
    QCOMPARE(listSeen, qt::Control(dlg, res::IDC_RECORDINGS_LIST)->geometry());
    const int before = calls;
    qt::Widget(dlg)->resize(qt::Widget(dlg)->size() + QSize(40, 30));
    QTRY_VERIFY(calls > before);
    QCOMPARE(listSeen, qt::Control(dlg, res::IDC_RECORDINGS_LIST)->geometry());
    dlg.ShowNotice(u"A notice");
    QCOMPARE(listSeen, qt::Control(dlg, res::IDC_RECORDINGS_LIST)->geometry());
}

void DialogTest::frozenListDoesNotRepaint()
{
    Dialog dlg(SmallTemplate(true));
    auto* list = qt::ControlAs<QListView>(dlg, 12);
    dlg.ListFreeze(12, true);
    QVERIFY(!list->updatesEnabled());
    QCOMPARE(dlg.ListAddString(12, u"line"), 0); // the list still takes its lines
    dlg.ListFreeze(12, false);
    QVERIFY(list->updatesEnabled());
    dlg.ListFreeze(4242, true); // no such list: nothing happens
}

} // namespace corvane::ui

QTEST_MAIN(corvane::ui::DialogTest)
#include "DialogTest.moc"
