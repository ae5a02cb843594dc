#include "library/qt/QtFileShell.h"

#include "library/Trash.h"
#include "ui/qt/QtDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDrag>
#include <QFile>
#include <QMouseEvent>
#include <QUrl>
#include <filesystem>
#include <system_error>

namespace corvane::library {
namespace {

constexpr const char* kFileManager = "org.freedesktop.FileManager1";
constexpr const char* kDragFilterName = "corvaneDragOut";

// The path as the system names it from the root (no "." or ".." left); empty when the current
// folder cannot be found.
std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::string() : absolute.lexically_normal().string();
}

// Starts a drag of the line's file when the pointer, pressed on a line, moves past the desktop's
// drag distance; the list's own handling of the press (selecting the line) goes on as before.
class DragOutFilter final : public QObject {
public:
    DragOutFilter(QAbstractItemView* view, FileShell::FileOfLine fileOf)
        : QObject(view->viewport()), view_(view), fileOf_(std::move(fileOf))
    {
        setObjectName(QString::fromLatin1(kDragFilterName));
        view->viewport()->installEventFilter(this);
    }
    void SetFileOf(FileShell::FileOfLine fileOf) { fileOf_ = std::move(fileOf); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                pressedAt_ = mouse->position().toPoint();
                pressedRow_ = view_->indexAt(pressedAt_).row();
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (pressedRow_ < 0 || (mouse->buttons() & Qt::LeftButton) == 0 ||
                (mouse->position().toPoint() - pressedAt_).manhattanLength() <
                    QApplication::startDragDistance()) {
                break;
            }
            const int row = std::exchange(pressedRow_, -1);
            const std::optional<std::string> file = fileOf_ ? fileOf_(row) : std::nullopt;
            if (!file) {
                break;
            }
            Drag(*file, row, mouse->position());
            return true;
        }
        case QEvent::MouseButtonRelease:
            pressedRow_ = -1;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Drag(const std::string& file, int row, QPointF at)
    {
        QWidget* viewport = view_->viewport();
        auto* drag = new QDrag(viewport); // Qt lets go of it when the drag ends
        drag->setMimeData(QtFileShell::FileMimeData(file).release());
        // The line itself goes with the pointer, held where it was taken.
        const QRect line = view_->visualRect(view_->model()->index(row, 0));
        if (!line.isEmpty()) {
            drag->setPixmap(viewport->grab(line));
            drag->setHotSpot(pressedAt_ - line.topLeft());
        }
        const QPointer<QAbstractItemView> view = view_;
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        // The drop took the button's release: the list hears of it, and stops selecting as the
        // pointer moves.
        if (view != nullptr) {
            QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &release);
        }
    }

    QAbstractItemView* view_;
    FileShell::FileOfLine fileOf_;
    QPoint pressedAt_;
    int pressedRow_ = -1;
};

} // namespace

QtFileShell::QtFileShell(std::string busAddress)
    : busAddress_(std::move(busAddress)), pending_(std::make_unique<QObject>())
{
}

QtFileShell::~QtFileShell()
{
    pending_.reset(); // no call that ends after this reaches its `done`
    if (!busName_.isEmpty()) {
        QDBusConnection::disconnectFromBus(busName_);
    }
}

std::string QtFileShell::FileUri(const std::string& path)
{
    return "file://" + UrlEncodePath(AbsolutePath(path));
}

std::unique_ptr<QMimeData> QtFileShell::FileMimeData(const std::string& path)
{
    const QByteArray uri = QByteArray::fromStdString(FileUri(path));
    auto data = std::make_unique<QMimeData>();
    // A name that is not UTF-8 keeps its own bytes, percent-encoded.
    data->setUrls({QUrl::fromEncoded(uri, QUrl::StrictMode)});
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + uri);
    data->setText(QFile::decodeName(QByteArray::fromStdString(AbsolutePath(path))));
    return data;
}

platform::Result<> QtFileShell::CopyToClipboard(ui::Dialog&, const std::string& path)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return platform::MakeError(platform::ErrorCode::Unsupported,
                                   "this desktop has no clipboard");
    }
    clipboard->setMimeData(FileMimeData(path).release(), QClipboard::Clipboard);
    return {};
}

void QtFileShell::ShowInFolder(ui::Dialog&, const std::string& path, Done done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!busAddress_.empty()) {
        if (busName_.isEmpty()) {
            busName_ = QStringLiteral("corvane-file-shell-%1")
                           .arg(reinterpret_cast<quintptr>(this), 0, 16);
        }
        bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress_), busName_);
    }
    if (!bus.isConnected()) {
        OpenFolder(path, done);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kFileManager), QStringLiteral("/org/freedesktop/FileManager1"),
        QString::fromLatin1(kFileManager), QStringLiteral("ShowItems"));
    // The URIs of the files, and the startup id of the window to open (none: the file manager
    // takes the focus as it may).
    call << QStringList{QString::fromStdString(FileUri(path))} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), pending_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, pending_.get(),
                     [this, watcher, path, done = std::move(done)] {
                         watcher->deleteLater();
                         // No file manager on the bus, or one that refused: the folder alone.
                         if (watcher->isError()) {
                             OpenFolder(path, done);
                         } else if (done) {
                             done({});
                         }
                     });
}

void QtFileShell::OpenFolder(const std::string& path, const Done& done)
{
    const std::filesystem::path folder = std::filesystem::path(AbsolutePath(path)).parent_path();
    const bool opened = QDesktopServices::openUrl(QUrl::fromEncoded(
        QByteArray::fromStdString("file://" + UrlEncodePath(folder.string())), QUrl::StrictMode));
    if (!done) {
        return;
    }
    if (opened) {
        done({});
    } else {
        done(platform::MakeError(platform::ErrorCode::Unsupported,
                                 "no file manager answered, and no program is set to open "
                                 "folders"));
    }
}

void QtFileShell::DragLinesOut(ui::Dialog& window, int listId, FileOfLine fileOf)
{
    auto* view = ui::qt::ControlAs<QAbstractItemView>(window, listId);
    if (view == nullptr) {
        return;
    }
    if (auto* filter = dynamic_cast<DragOutFilter*>(view->viewport()->findChild<QObject*>(
            QString::fromLatin1(kDragFilterName), Qt::FindDirectChildrenOnly))) {
        filter->SetFileOf(std::move(fileOf));
        return;
    }
    new DragOutFilter(view, std::move(fileOf)); // the list's viewport owns it
}

} // namespace corvane::library
