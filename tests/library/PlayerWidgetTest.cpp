#include "library/qt/PlayerWidget.h"

#include "Legibility.h"
#include "MemoryPlaybackDevice.h"
#include "ScriptedMessageBoxes.h"
#include "ToneMp3.h"
#include "library/qt/SeekSlider.h"
#include "markers/ChapterTag.h"
#include "ui/Dialog.h"
#include "ui/qt/QtDialog.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <memory>

using corvane::library::PlayerServices;
using corvane::library::PlayerState;
using corvane::library::PlayerWidget;
using corvane::test::MemoryPlaybackDevice;
using corvane::test::ScriptedMessageBoxes;

namespace corvane::library {
namespace {

// Hands the player a device that the test keeps, so it can be looked at after the player is
// gone.
class SharedDevice final : public corvane::platform::PlaybackDevice {
public:
    explicit SharedDevice(std::shared_ptr<MemoryPlaybackDevice> device) : device_(std::move(device))
    {
    }
    corvane::platform::Result<> Open(const corvane::platform::PcmFormat& f) override
    {
        return device_->Open(f);
    }
    corvane::platform::Result<> Write(std::span<const std::int16_t> s) override
    {
        return device_->Write(s);
    }
    std::int64_t PendingFrames() override { return device_->PendingFrames(); }
    void Discard() override { device_->Discard(); }
    void Close() override { device_->Close(); }
    void Interrupt() override { device_->Interrupt(); }

private:
    std::shared_ptr<MemoryPlaybackDevice> device_;
};

// A window of the test's own, 400 pixels wide, for the player to sit along the bottom of.
res::DialogTemplate WindowTemplate()
{
    res::DialogTemplate t;
    t.id = 9001;
    t.caption = u"Player";
    t.fontFace = u"Courier New";
    t.pointSize = 10;
    t.cx = 200;
    t.cy = 60;
    return t;
}

} // namespace

class PlayerWidgetTest : public QObject {
    Q_OBJECT

private:
    PlayerServices Services()
    {
        PlayerServices services;
        services.messages = boxes_.get();
        services.makeDevice = [this] { return std::make_unique<SharedDevice>(device_); };
        return services;
    }
    // Opens the test's one player (ending the one before) and returns its strip.
    PlayerWidget* Open(const std::string& path, PlayerServices services)
    {
        player_ = OpenPlayer(*window_, path, std::move(services));
        return StripOf(*player_);
    }
    // The player's error boxes.
    const std::vector<ScriptedMessageBoxes::Shown>& Reports() const { return boxes_->shown(); }
    QString ReportText(std::size_t i) const
    {
        return QString::fromStdU16String(Reports().at(i).text);
    }
    QString TimeText(PlayerWidget* player)
    {
        return player->findChild<QLabel*>("timeLabel")->text();
    }

    std::unique_ptr<corvane::test::TempFolder> folder_;
    std::string tone_;
    std::shared_ptr<MemoryPlaybackDevice> device_;
    std::unique_ptr<ScriptedMessageBoxes> boxes_;
    std::unique_ptr<ui::Dialog> window_;
    std::unique_ptr<Player> player_;

private slots:
    void init()
    {
        folder_ = std::make_unique<corvane::test::TempFolder>();
        tone_ = folder_->File("2016-05-17 14.05.09.mp3");
        QVERIFY(corvane::test::WriteMp3(tone_, corvane::test::MakeTone(1000.0, 44100, 110250)));
        device_ = std::make_shared<MemoryPlaybackDevice>();
        boxes_ = std::make_unique<ScriptedMessageBoxes>();
        window_ = std::make_unique<ui::Dialog>(WindowTemplate());
        window_->Create();
    }

    void cleanup()
    {
        player_.reset();
        window_.reset();
    }

    void createPlayStopDestroy()
    {
        const int windowHeight = ui::qt::Widget(*window_)->height();
        QPointer<PlayerWidget> player = Open(tone_, Services());
        QVERIFY(player);
        QCOMPARE(player->parentWidget(), ui::qt::Widget(*window_));
        // Along the bottom of the window, which grows to hold it.
        QCOMPARE(ui::qt::Widget(*window_)->height(), windowHeight + player->height());
        QCOMPARE(player->geometry().bottom(), ui::qt::Widget(*window_)->height() - 1);
        QVERIFY(player->isVisible());
        QVERIFY(Reports().empty());
        QCOMPARE(player->Status().state, PlayerState::Stopped);
        QCOMPARE(TimeText(player), QStringLiteral("0:00 / 0:02"));

        device_->HoldAfter(44100);
        player->Play(); // returns while the sound is still going
        QCOMPARE(player->Status().state, PlayerState::Playing);
        QVERIFY(device_->WaitUntilHeld(std::chrono::seconds(10)));
        QTRY_COMPARE(TimeText(player), QStringLiteral("0:01 / 0:02"));
        auto* slider = player->findChild<QSlider*>("positionSlider");
        QVERIFY(slider->value() >= 1000);

        player->Stop();
        QVERIFY(!device_->IsOpen());
        QCOMPARE(player->Status().positionFrames, 0);
        QCOMPARE(TimeText(player), QStringLiteral("0:00 / 0:02"));

        device_->Release();
        device_->ClearSamples();
        player->Play();
        // The time reaches the end a moment before the engine's thread has stopped.
        QTRY_COMPARE(player->Status().state, PlayerState::Stopped); // played to the end
        QTRY_COMPARE(TimeText(player), QStringLiteral("0:02 / 0:02"));
        QCOMPARE(static_cast<std::int64_t>(device_->SampleCount()), player->Status().lengthFrames);

        device_->HoldAfter(device_->SampleCount() + 10000);
        player->Play();
        QVERIFY(device_->WaitUntilHeld(std::chrono::seconds(10)));
        player_.reset(); // while playing
        QVERIFY(player.isNull());
        QVERIFY(!device_->IsOpen());
        QVERIFY(ui::qt::Widget(*window_)->findChildren<PlayerWidget*>().isEmpty());
        QCOMPARE(ui::qt::Widget(*window_)->height(), windowHeight); // the strip's room given back
        QVERIFY(Reports().empty());
    }

    void controlsDriveThePlayer()
    {
        PlayerWidget* player = Open(tone_, Services());
        auto* play = player->findChild<QToolButton*>("playPauseButton");
        auto* stop = player->findChild<QToolButton*>("stopButton");
        auto* slider = player->findChild<QSlider*>("positionSlider");
        QVERIFY(play && stop && slider);
        QCOMPARE(play->toolTip(), QStringLiteral("Play"));
        QVERIFY(play->focusPolicy() & Qt::TabFocus);
        QVERIFY(slider->focusPolicy() & Qt::TabFocus);

        device_->HoldAfter(20000);
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(player->Status().state, PlayerState::Playing);
        QCOMPARE(play->toolTip(), QStringLiteral("Pause"));
        QVERIFY(device_->WaitUntilHeld(std::chrono::seconds(10)));
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(player->Status().state, PlayerState::Paused);
        QCOMPARE(play->toolTip(), QStringLiteral("Play"));
        QVERIFY(player->Status().positionFrames >= 20000);

        QTest::mouseClick(stop, Qt::LeftButton);
        QCOMPARE(player->Status().positionFrames, 0);

        // The keyboard moves the slider, and the slider seeks.
        slider->setFocus();
        QTest::keyClick(slider, Qt::Key_PageUp);
        QCOMPARE(player->Status().PositionMs(), player->Status().LengthMs()); // a page is longer
        QTest::keyClick(slider, Qt::Key_Home);
        QCOMPARE(player->Status().positionFrames, 0);
        QTest::keyClick(slider, Qt::Key_Right);
        QCOMPARE(player->Status().PositionMs() / 100, 10);
        QCOMPARE(TimeText(player), QStringLiteral("0:01 / 0:02"));
        device_->Release();
        player_.reset();
    }

    void aFileThatCannotBeOpenedIsReportedByThePlayer()
    {
        const std::string gone = folder_->File("2001-01-01 00.00.00.mp3");
        PlayerWidget* player = Open(gone, Services());
        QVERIFY(player); // returned all the same, after the report
        QCOMPARE(Reports().size(), std::size_t{1});
        QCOMPARE(Reports()[0].kind, ScriptedMessageBoxes::Kind::Warning);
        QCOMPARE(Reports()[0].owner, window_.get());
        QVERIFY2(ReportText(0).contains(QString::fromStdString(gone)), qPrintable(ReportText(0)));
        QVERIFY2(ReportText(0).contains("does not exist"), qPrintable(ReportText(0)));
        QVERIFY(!Reports()[0].caption.empty());
        QVERIFY(!player->findChild<QToolButton*>("playPauseButton")->isEnabled());
        player->Play();
        player->Stop();
        QCOMPARE(player->Status().state, PlayerState::NoFile);
        QCOMPARE(device_->OpenCount(), 0);
        QCOMPARE(Reports().size(), std::size_t{1});
        player_.reset();
    }

    void noOutputDeviceIsReportedOnTheWindowThread()
    {
        device_->FailOpen("no sound output device could be opened (Connection refused)");
        PlayerWidget* player = Open(tone_, Services());
        player->Play();
        QTRY_COMPARE(Reports().size(), std::size_t{1});
        QCOMPARE(Reports()[0].owner, window_.get());
        QVERIFY2(ReportText(0).contains(QString::fromStdString(tone_)), qPrintable(ReportText(0)));
        QVERIFY2(ReportText(0).contains("Connection refused"), qPrintable(ReportText(0)));
        QTRY_COMPARE(player->findChild<QToolButton*>("playPauseButton")->toolTip(),
                     QStringLiteral("Play"));

        // The player goes on: once there is a device, it plays.
        device_->FailOpen("");
        player->Play();
        QTRY_COMPARE(TimeText(player), QStringLiteral("0:02 / 0:02"));
        QCOMPARE(Reports().size(), std::size_t{1});
        player_.reset();
    }

    void destroyFromInsideItsOwnMessageBox()
    {
        // A user action in a nested loop of the player's own message box can end the player.
        QPointer<PlayerWidget> player;
        boxes_->WhileOpen([this] { player_.reset(); });
        device_->FailOpen("no sound output device could be opened");
        player = Open(tone_, Services());
        player->Play();
        QTRY_VERIFY(player.isNull());
        QVERIFY(!device_->IsOpen());
    }

    // Markers made while the file is held: ticks on the slider, jumps between them by
    // Ctrl+Right and Ctrl+Left, and the tag written when the playback stops.
    void markersTickJumpAndReachTheFileAtStop()
    {
        PlayerWidget* player = Open(tone_, Services());
        auto* slider = player->findChild<SeekSlider*>("positionSlider");
        for (const int at : {1500, 500}) {
            slider->setValue(at);
            QVERIFY(player->AddMarker());
        }
        QCOMPARE(player->Markers(), markers::MarkerList({500, 1500}));
        QCOMPARE(slider->Marks(), (std::vector<int>{500, 1500}));
        QVERIFY(markers::ReadMarkers(tone_).value().Empty()); // not yet: still held

        QWidget* window = ui::qt::Widget(*window_);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const std::int64_t length = player->Status().LengthMs();
        slider->setValue(0);
        std::vector<std::int64_t> reached;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(slider, Qt::Key_Right, Qt::ControlModifier);
            reached.push_back(player->Status().PositionMs());
        }
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(slider, Qt::Key_Left, Qt::ControlModifier);
            reached.push_back(player->Status().PositionMs());
        }
        QCOMPARE(reached, (std::vector<std::int64_t>{500, 1500, length, 1500, 500, 0}));

        player->Stop();
        QCOMPARE(markers::ReadMarkers(tone_).value(), markers::MarkerList({500, 1500}));
        QVERIFY(window_->Notice().empty());
        // The waveform arrives from the loader's thread.
        QTRY_VERIFY(slider->Peaks() != nullptr);
    }

    // A file gone while it was held keeps nothing to write into; the window says so.
    void markersThatCannotBeWrittenAreToldInTheWindow()
    {
        PlayerWidget* player = Open(tone_, Services());
        QVERIFY(player->AddMarker());
        std::filesystem::remove(tone_);
        player->Stop();
        const QString notice = QString::fromStdU16String(window_->Notice());
        QVERIFY2(notice.contains("2016-05-17 14.05.09.mp3") && notice.contains("no longer there"),
                 qPrintable(notice));
        QVERIFY(Reports().empty()); // no box
    }

    void glyphsAndTimeAreLegibleInEveryPalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        for (const test::NamedPalette& p : test::DesktopPalettes())
            QTest::newRow(qPrintable(p.name)) << p.palette;
    }

    // The glyphs are drawn by the player in the palette's colours: a palette changed while the
    // player is open (the desktop switched to a dark scheme) reaches them too.
    void glyphsAndTimeAreLegibleInEveryPalette()
    {
        QFETCH(QPalette, palette);
        const QPalette before = QApplication::palette();
        test::UsePalette(test::DesktopPalettes().front().palette);
        PlayerWidget* player = Open(tone_, Services());
        player->resize(400, player->sizeHint().height());
        test::UsePalette(palette);
        auto* play = player->findChild<QToolButton*>("playPauseButton");
        auto* stop = player->findChild<QToolButton*>("stopButton");
        auto* time = player->findChild<QLabel*>("timeLabel");

        auto check = [&](const char* what, QWidget* child, int inset) {
            const QImage shot = player->grab().toImage();
            const test::InkMeasure ink = test::MeasureChildInk(shot, player, child, inset);
            qInfo("%s: %s", what, qPrintable(ink.Describe()));
            QVERIFY2(ink.Legible(), qPrintable(QString(what) + ": " + ink.Describe()));
        };
        check("play glyph", play, 2);
        check("stop glyph", stop, 2);
        check("time", time, 0);
        device_->HoldAfter(20000);
        player->Play();
        QVERIFY(device_->WaitUntilHeld(std::chrono::seconds(10)));
        check("pause glyph", play, 2);
        device_->Release();
        player_.reset();
        test::UsePalette(before);
    }

    // Its window owns the strip: a window destroyed first takes the strip with it, silencing it;
    // whoever keeps the player finds it without a file.
    void aWindowThatGoesFirstTakesThePlayerWithIt()
    {
        QPointer<PlayerWidget> player = Open(tone_, Services());
        device_->HoldAfter(20000);
        player->Play();
        QVERIFY(device_->WaitUntilHeld(std::chrono::seconds(10)));
        window_.reset();
        QVERIFY(player.isNull());
        QVERIFY(!device_->IsOpen());
        QCOMPARE(player_->Status().state, PlayerState::NoFile);
        player_->Play();
        QVERIFY(!device_->IsOpen());
    }

    // Like a media player's: the handle goes to the point clicked, not a page further.
    void aClickOnTheTrackJumpsThere()
    {
        PlayerWidget* player = Open(tone_, Services());
        player->resize(400, player->sizeHint().height());
        auto* slider = player->findChild<QSlider*>("positionSlider");
        const std::int64_t length = player->Status().LengthMs();
        for (const double at : {0.25, 0.75, 0.5}) {
            QTest::mouseClick(slider, Qt::LeftButton, {},
                              QPoint(qRound(slider->width() * at), slider->height() / 2));
            const double reached = double(player->Status().PositionMs()) / double(length);
            QVERIFY2(std::abs(reached - at) < 0.1,
                     qPrintable(QStringLiteral("clicked at %1, reached %2").arg(at).arg(reached)));
        }
        QVERIFY(player->Status().state != PlayerState::Playing); // seeking alone plays nothing
        player_.reset();
    }

    void spacePlaysAndPausesWhereverTheFocusIsInThePlayer()
    {
        PlayerWidget* player = Open(tone_, Services());
        ui::qt::Widget(*window_)->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ui::qt::Widget(*window_)));
        device_->HoldAfter(20000);
        for (const char* name : {"positionSlider", "stopButton", "playPauseButton"}) {
            auto* child = player->findChild<QWidget*>(name);
            child->setFocus();
            QTest::keyClick(child, Qt::Key_Space);
            QVERIFY2(player->Status().state == PlayerState::Playing, name);
            QTest::keyClick(child, Qt::Key_Space);
            QVERIFY2(player->Status().state == PlayerState::Paused, name);
        }
        device_->Release();
        player_.reset();
    }
};

} // namespace corvane::library

QTEST_MAIN(corvane::library::PlayerWidgetTest)
#include "PlayerWidgetTest.moc"
