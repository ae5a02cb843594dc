// The desktop's file shell over Qt: what a copied or dragged file hands to other programs, and
// Show in Folder asking a file manager on a private session bus (a fake one of the test's own),
// or opening the folder when none takes the call.
#include "TestSessionBus.h"
#include "library/qt/QtFileShell.h"
#include "resources/ResourceIds.h"
#include "ui/qt/QtDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDesktopServices>
#include <QDrag>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>

namespace corvane::library {
namespace {

constexpr int kList = res::IDC_RECORDINGS_LIST;

std::string CurrentFolder()
{
    return std::filesystem::current_path().string();
}

// org.freedesktop.FileManager1 as a file manager offers it, keeping each call.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QString refusal; // when set, every call is refused with it
    std::vector<std::pair<QStringList, QString>> calls;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId)
    {
        calls.emplace_back(uris, startupId);
        if (!refusal.isEmpty()) {
            sendErrorReply(QDBusError::Failed, refusal);
        }
    }
};

// Stands for the desktop's default program for folders: every file:// URL opened comes here.
class FolderOpener : public QObject {
    Q_OBJECT

public:
    FolderOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    ~FolderOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.push_back(url); }
};

} // namespace

class FileShellTest : public QObject {
    Q_OBJECT

private slots:
    void copyHandsOverTheFileAsAFileManagerDoes_data();
    void copyHandsOverTheFileAsAFileManagerDoes();
    void aLineDraggedOutHandsOverItsFile();
    void showInFolderAsksTheFileManagerOrOpensTheFolder_data();
    void showInFolderAsksTheFileManagerOrOpensTheFolder();
};

void FileShellTest::copyHandsOverTheFileAsAFileManagerDoes_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("uri");
    QTest::newRow("blanks and accents")
        << QByteArray("/home/u/Corvane/Interview M\xc3\xbcller 2.mp3")
        << QByteArray("file:///home/u/Corvane/Interview%20M%C3%BCller%202.mp3");
    // A name that is not UTF-8 keeps its bytes.
    QTest::newRow("not UTF-8") << QByteArray("/tmp/a\xff.mp3")
                               << QByteArray("file:///tmp/a%FF.mp3");
    QTest::newRow("reserved characters")
        << QByteArray("/tmp/50% #1?.mp3") << QByteArray("file:///tmp/50%25%20%231%3F.mp3");
    QTest::newRow("relative, from the current folder")
        << QByteArray("./x/../a.mp3")
        << QByteArray::fromStdString("file://" + CurrentFolder() + "/a.mp3");
}

void FileShellTest::copyHandsOverTheFileAsAFileManagerDoes()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, uri);
    ui::Dialog window(res::IDD_CORVANE_DIALOG);
    QtFileShell shell;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QVERIFY(shell.CopyToClipboard(window, path.toStdString()).ok());
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data != nullptr);
    QCOMPARE(data->data(QStringLiteral("text/uri-list")), uri + "\r\n");
    QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")), "copy\n" + uri);
    QCOMPARE(data->urls().size(), 1);
    QVERIFY(data->urls().front().isLocalFile());
    if (!path.startsWith('.')) {
        QCOMPARE(data->text(), QFile::decodeName(path));
    }
}

void FileShellTest::aLineDraggedOutHandsOverItsFile()
{
    ui::Dialog window(res::IDD_CORVANE_DIALOG);
    window.Create();
    window.ListAddString(kList, u"a b.mp3 - 1 KB");
    window.ListAddString(kList, u"1 older recording not listed");
    QtFileShell shell;
    std::vector<int> asked;
    shell.DragLinesOut(window, kList, [&](int index) -> std::optional<std::string> {
        asked.push_back(index);
        return index == 0 ? std::optional<std::string>("/tmp/a b.mp3") : std::nullopt;
    });
    QVERIFY(QTest::qWaitForWindowExposed(ui::qt::Widget(window)));
    auto* list = ui::qt::ControlAs<QListWidget>(window, kList);
    QWidget* viewport = list->viewport();
    const QPoint away(QApplication::startDragDistance() + 4, 0);
    // The drag the pointer started, until the event loop lets go of it. (Offscreen, a drag ends
    // at once, dropped nowhere.)
    auto drag = [&] { return viewport->findChild<QDrag*>(); };

    // Within the drag distance, and on the line that has no file: no drag.
    const QPoint first = list->visualItemRect(list->item(0)).center();
    const QPoint second = list->visualItemRect(list->item(1)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, first);
    QTest::mouseMove(viewport, first + QPoint(1, 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, first);
    QTest::mousePress(viewport, Qt::LeftButton, {}, second);
    QTest::mouseMove(viewport, second + away);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, second);
    QCOMPARE(asked, std::vector<int>{1});
    QVERIFY(drag() == nullptr);

    // The first line, pressed and moved past the drag distance: its file, as a copy. (On a
    // display, the drag would wait for the pointer: it is called off.)
    QTimer::singleShot(200, [] { QDrag::cancel(); });
    QTest::mousePress(viewport, Qt::LeftButton, {}, first);
    QTest::mouseMove(viewport, first + away);
    QCOMPARE(asked, (std::vector<int>{1, 0}));
    QVERIFY(drag() != nullptr);
    const QMimeData* data = drag()->mimeData();
    QCOMPARE(data->data(QStringLiteral("text/uri-list")), QByteArray("file:///tmp/a%20b.mp3\r\n"));
    QCOMPARE(data->data(QStringLiteral("x-special/gnome-copied-files")),
             QByteArray("copy\nfile:///tmp/a%20b.mp3"));
    QCOMPARE(drag()->supportedActions(), Qt::CopyAction);
    QCOMPARE(list->currentRow(), 0); // the press selected the line, as any press does
    QTRY_VERIFY(drag() == nullptr);
    // Once it has ended, the list takes the pointer as before.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, second);
    QCOMPARE(list->currentRow(), 1);
}

void FileShellTest::showInFolderAsksTheFileManagerOrOpensTheFolder_data()
{
    QTest::addColumn<QString>("fileManager"); // "answers", "refuses", "none", "no bus"
    QTest::addColumn<bool>("folderOpened");
    QTest::newRow("a file manager shows it") << QStringLiteral("answers") << false;
    QTest::newRow("the file manager refuses") << QStringLiteral("refuses") << true;
    QTest::newRow("nobody owns the name") << QStringLiteral("none") << true;
    QTest::newRow("no bus") << QStringLiteral("no bus") << true;
}

void FileShellTest::showInFolderAsksTheFileManagerOrOpensTheFolder()
{
    QFETCH(QString, fileManager);
    QFETCH(bool, folderOpened);
    test::TestSessionBus bus;
    QVERIFY2(bus.IsRunning(), bus.Error().c_str());
    FakeFileManager fake;
    fake.refusal =
        fileManager == QStringLiteral("refuses") ? QStringLiteral("no window") : QString();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection owner = QDBusConnection::connectToBus(QString::fromStdString(bus.Address()),
                                                          QStringLiteral("fake-file-manager"));
    QVERIFY(owner.isConnected());
    if (fileManager == QStringLiteral("answers") || fileManager == QStringLiteral("refuses")) {
        QVERIFY(owner.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake,
                                     QDBusConnection::ExportAllSlots));
        QVERIFY(owner.registerService(service));
    }
    FolderOpener opener;
    ui::Dialog window(res::IDD_CORVANE_DIALOG);
    {
        QtFileShell shell(fileManager == QStringLiteral("no bus")
                              ? "unix:path=" + bus.Address().substr(10) + ".none"
                              : bus.Address());
        std::optional<platform::Result<>> outcome;
        shell.ShowInFolder(window, "/tmp/Corvane/a b.mp3",
                           [&](platform::Result<> shown) { outcome = std::move(shown); });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 10000);
        QVERIFY(outcome->ok());
    }
    if (fileManager == QStringLiteral("answers") || fileManager == QStringLiteral("refuses")) {
        QCOMPARE(fake.calls.size(), std::size_t{1});
        QCOMPARE(fake.calls.front().first,
                 QStringList{QStringLiteral("file:///tmp/Corvane/a%20b.mp3")});
        QCOMPARE(fake.calls.front().second, QString()); // no startup id
    }
    QCOMPARE(opener.opened.size(), std::size_t{folderOpened ? 1u : 0u});
    if (folderOpened) {
        QCOMPARE(opener.opened.front(), QUrl::fromLocalFile(QStringLiteral("/tmp/Corvane")));
    }
    owner.unregisterService(service);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
}

} // namespace corvane::library

QTEST_MAIN(corvane::library::FileShellTest)
#include "FileShellTest.moc"
