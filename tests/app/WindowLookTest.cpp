// How the windows look on a desktop: whole and on screen at the scale factor the test runs at
// (ctest runs it at 1, 1.25, 1.5 and 2 on a 1280 x 900 screen), and legible in light, dark and high
// contrast palettes, measured from screenshots.
#include "Legibility.h"
#include "ModalAnswerer.h"
#include "ProgramFixture.h"
#include "ToneMp3.h"
#include "library/qt/PlayerWidget.h"
#include "settings/Options.h"
#include "ui/qt/QtDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>

namespace corvane::app {
namespace {

constexpr int kList = res::IDC_RECORDINGS_LIST;
const std::string kName = "2016-05-17 14.05.09.mp3";

// The main window with one recording listed, played in the player strip, and the status label
// shown, so that every kind of control is on it.
struct Fixture {
    Fixture() : f("", test::MemoryPlayer(), test::Blocks(1)) {}
    bool Start()
    {
        if (!test::WriteMp3(f.Storage() + kName, test::MakeTone(1000, 44100, 44100)) ||
            !f.Start() || !f.WaitForList({kName})) {
            return false;
        }
        QListWidget* list = ui::qt::ControlAs<QListWidget>(Window(), kList);
        list->setFocus();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        Window().SetText(res::IDC_STATUS_LABEL, u"12");
        Window().ShowControl(res::IDC_STATUS_LABEL, true);
        return f.program->Library().PlayerWindow() != nullptr;
    }
    CCorvaneDlg& Window() { return f.Window(); }
    QWidget* Player()
    {
        const library::Player* player = f.program->Library().PlayerWindow();
        return player != nullptr ? library::StripOf(*player) : nullptr;
    }

    // Runs `look` on the Options dialog while it is open.
    void WithOptions(const std::function<void(ui::Dialog&)>& look)
    {
        test::ModalAnswerer answerer;
        answerer.Act([&](QWidget* w) {
            ui::Dialog* options = ui::qt::DialogOf(w);
            QVERIFY(options != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(ui::qt::Widget(*options)));
            look(*options);
            options->OnCancel();
        });
        Window().SendCommand(res::ID_OPTIONS_OPTIONS);
        QVERIFY(answerer.answered());
    }

    test::ScriptedProgram f;
};

QString Where(const QWidget* w)
{
    return QStringLiteral("%1 %2 at %3,%4 %5x%6")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height());
}

// Every control shown in `window` lies inside it, and the window lies inside its screen's
// available area; the texts of buttons, labels and list lines fit their controls' widths.
void CheckWhole(QWidget* window)
{
    const QRect screen = window->screen()->availableGeometry();
    QVERIFY2(screen.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("window %1,%2 %3x%4 on a screen of %5x%6")
                            .arg(window->frameGeometry().x())
                            .arg(window->frameGeometry().y())
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())
                            .arg(screen.width())
                            .arg(screen.height())));
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(window)) {
            continue;
        }
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        QVERIFY2(window->rect().contains(r), qPrintable(Where(w)));
        const QFontMetrics fm(w->font());
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            QVERIFY2(fm.horizontalAdvance(button->text()) < button->width(), qPrintable(Where(w)));
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            QVERIFY2(fm.horizontalAdvance(label->text()) <= label->contentsRect().width(),
                     qPrintable(Where(w)));
        } else if (auto* list = qobject_cast<QListWidget*>(w)) {
            for (int i = 0; i < list->count(); ++i) {
                QVERIFY2(fm.horizontalAdvance(list->item(i)->text()) <= list->viewport()->width(),
                         qPrintable(Where(w)));
            }
        }
    }
}

} // namespace

class WindowLookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qInfo("scale factor %s, screen %dx%d (logical)", qgetenv("QT_SCALE_FACTOR").constData(),
              QGuiApplication::primaryScreen()->size().width(),
              QGuiApplication::primaryScreen()->size().height());
    }

    // At the first show, before anything is played: the window with its frame is on the screen,
    // and so is the title bar that a window manager puts above it (at least a caption's height,
    // which the offscreen screen's own thin frame leaves out).
    void firstShowIsWholeAndOnScreen()
    {
        Fixture fx;
        QVERIFY(fx.f.Start());
        QWidget* window = ui::qt::Widget(fx.Window());
        CheckWhole(window);
        const QRect screen = window->screen()->availableGeometry();
        const int caption = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        QVERIFY2(window->geometry().top() - caption >= screen.top(),
                 qPrintable(QStringLiteral("client area at %1, caption %2")
                                .arg(window->geometry().top())
                                .arg(caption)));
        QVERIFY(window->geometry().bottom() <= screen.bottom());
        // So is Options, opened over it.
        fx.WithOptions([&](ui::Dialog& options) {
            QWidget* dialog = ui::qt::Widget(options);
            CheckWhole(dialog);
            QVERIFY(dialog->geometry().top() - caption >= screen.top());
        });
    }

    void windowsAreWholeAndOnScreen()
    {
        Fixture fx;
        QVERIFY(fx.Start());
        CheckWhole(ui::qt::Widget(fx.Window()));
        // The player strip spans the window, below the list and the button.
        const QRect strip(fx.Player()->mapTo(ui::qt::Widget(fx.Window()), QPoint(0, 0)),
                          fx.Player()->size());
        QCOMPARE(strip.left(), 0);
        QCOMPARE(strip.width(), ui::qt::Widget(fx.Window())->width());
        for (int id : {res::IDC_RECORDINGS_LIST, res::IDC_RECORD_BUTTON}) {
            QWidget* c = ui::qt::Control(fx.Window(), id);
            QVERIFY(c->mapTo(ui::qt::Widget(fx.Window()), QPoint(0, c->height())).y() <=
                    strip.top());
        }
        fx.WithOptions([](ui::Dialog& options) { CheckWhole(ui::qt::Widget(options)); });
    }

    void textsAndGlyphsAreLegible_data()
    {
        QTest::addColumn<QPalette>("palette");
        for (const test::NamedPalette& p : test::DesktopPalettes()) {
            QTest::newRow(qPrintable(p.name)) << p.palette;
        }
    }

    void textsAndGlyphsAreLegible()
    {
        QFETCH(QPalette, palette);
        const QPalette before = QApplication::palette();
        test::UsePalette(palette);
        Fixture fx;
        QVERIFY(fx.Start());
        CCorvaneDlg& window = fx.Window();

        auto check = [](const QString& what, QWidget* top, QWidget* child, int inset) {
            const QImage shot = top->grab().toImage();
            const test::InkMeasure ink = test::MeasureChildInk(shot, top, child, inset);
            qInfo("%s: %s", qPrintable(what), qPrintable(ink.Describe()));
            QVERIFY2(ink.Legible(), qPrintable(what + ": " + ink.Describe()));
        };
        // The line, selected (it plays) and not.
        QListWidget* list = ui::qt::ControlAs<QListWidget>(window, kList);
        for (const char* what : {"selected line", "line"}) {
            const QImage shot = list->viewport()->grab().toImage();
            const QRect line = list->visualItemRect(list->item(0)).adjusted(2, 2, -2, -2);
            const qreal dpr = shot.devicePixelRatio();
            const test::InkMeasure ink =
                test::MeasureInk(shot, QRect(line.topLeft() * dpr, line.size() * dpr));
            qInfo("%s: %s", what, qPrintable(ink.Describe()));
            QVERIFY2(ink.Legible(), qPrintable(QString(what) + ": " + ink.Describe()));
            window.ListSetCurSel(kList, -1);
        }
        check("Start Record", ui::qt::Widget(window),
              ui::qt::Control(window, res::IDC_RECORD_BUTTON), 5);
        check("status label", ui::qt::Widget(window),
              ui::qt::Control(window, res::IDC_STATUS_LABEL), 2);
        check("menu bar", ui::qt::Widget(window), ui::qt::MenuBar(window), 1);
        for (const char* name : {"playPauseButton", "stopButton", "timeLabel"}) {
            check(name, ui::qt::Widget(window), fx.Player()->findChild<QWidget*>(name), 2);
        }
        fx.WithOptions([&](ui::Dialog& options) {
            for (QLabel* label : ui::qt::ClientArea(options)->findChildren<QLabel*>()) {
                check(label->text(), ui::qt::Widget(options), label, 2);
            }
            for (QPushButton* button : ui::qt::ClientArea(options)->findChildren<QPushButton*>()) {
                check(button->text(), ui::qt::Widget(options), button, 5);
            }
            check("bitrate", ui::qt::Widget(options),
                  ui::qt::ControlAs<QComboBox>(options, res::IDC_BITRATE_COMBO)->lineEdit(), 1);
            check("folder", ui::qt::Widget(options), ui::qt::Control(options, res::IDC_FOLDER_EDIT),
                  2);
        });
        test::UsePalette(before);
    }
};

} // namespace corvane::app

QTEST_MAIN(corvane::app::WindowLookTest)
#include "WindowLookTest.moc"
