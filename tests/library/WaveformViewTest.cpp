#include "library/qt/WaveformView.h"

#include "Legibility.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace corvane::library {
namespace {

// A profile of 100 blocks: the first half at half of full scale, the rest silent.
std::shared_ptr<const waveform::PeakProfile> HalfLoud()
{
    std::vector<std::uint16_t> blocks(100, 0);
    std::fill(blocks.begin(), blocks.begin() + 50, std::uint16_t{16384});
    return std::make_shared<const waveform::PeakProfile>(
        44100, 100 * waveform::PeakProfile::kBlockFrames, std::move(blocks));
}

// The rows of column `x` that differ from the background (the pixel at the top-left corner of
// the silent half).
int InkRows(const QImage& image, int x, QRgb background)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        rows += image.pixel(x, y) != background ? 1 : 0;
    }
    return rows;
}

} // namespace

class WaveformViewTest : public QObject {
    Q_OBJECT

private slots:
    void columnsAreAsTallAsTheirPeaksWithTicksAndPosition()
    {
        WaveformView view;
        view.resize(100, 41);
        view.SetProfile(HalfLoud());
        const std::int64_t length = view.Profile()->DurationMs();
        view.SetPosition(length, length); // the position line at the right edge
        view.SetMarkers({static_cast<std::uint32_t>(length * 3 / 4)});
        const QImage shot = view.grab().toImage();
        const QRgb background = shot.pixel(60, 1); // above the silent half
        for (const int x : {2, 20, 45}) {
            const int rows = InkRows(shot, x, background);
            QVERIFY2(rows >= 19 && rows <= 23,
                     qPrintable(QString("column %1: %2").arg(x).arg(rows)));
        }
        for (const int x : {55, 70}) {
            QCOMPARE(InkRows(shot, x, background), 1); // silence: the middle line alone
        }
        // The marker's tick at the top and bottom edges only; the position across.
        const int tick = 74;
        QVERIFY(shot.pixel(tick, 0) != background && shot.pixel(tick, 40) != background);
        QCOMPARE(shot.pixel(tick, 12), background);
        QVERIFY(InkRows(shot, 99, background) >= 40);
    }

    void aClickAsksToSeekThere()
    {
        WaveformView view;
        view.resize(101, 30);
        view.SetPosition(0, 10000);
        std::vector<std::int64_t> asked;
        view.onSeek = [&](std::int64_t ms) { asked.push_back(ms); };
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(75, 10));
        QCOMPARE(asked, (std::vector<std::int64_t>{7500}));
    }

    void theSoundIsLegibleInEveryPalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        for (const test::NamedPalette& p : test::DesktopPalettes())
            QTest::newRow(qPrintable(p.name)) << p.palette;
    }

    void theSoundIsLegibleInEveryPalette()
    {
        QFETCH(QPalette, palette);
        const QPalette before = QApplication::palette();
        test::UsePalette(palette);
        WaveformView view;
        view.resize(100, 40);
        view.SetProfile(HalfLoud());
        const QImage shot = view.grab().toImage();
        const test::InkMeasure ink = test::MeasureInk(shot, QRect(0, 0, 100, 40));
        QVERIFY2(ink.strongest >= 3.0, qPrintable(ink.Describe()));
        QVERIFY2(ink.inkPixels >= 40 * 20, qPrintable(ink.Describe()));
        test::UsePalette(before);
    }
};

} // namespace corvane::library

QTEST_MAIN(corvane::library::WaveformViewTest)
#include "WaveformViewTest.moc"
