#include "library/qt/SeekSlider.h"

#include "Legibility.h"
#include "library/qt/WaveformPainting.h"

#include <QApplication>
#include <QPainter>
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

// The rows of column `x` in the colour `ink`.
int InkRows(const QImage& image, int x, const QColor& ink)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        rows += image.pixelColor(x, y) == ink ? 1 : 0;
    }
    return rows;
}

} // namespace

class SeekSliderTest : public QObject {
    Q_OBJECT

private slots:
    // Behind the groove, each column as tall as its peak; the markers as ticks at the edges.
    void waveformAndTicksFollowTheRange()
    {
        SeekSlider slider;
        slider.resize(300, 41);
        slider.setRange(0, 1306);
        slider.setValue(1306); // the handle at the far end, off the columns looked at
        slider.SetPeaks(HalfLoud());
        slider.SetMarks({980});
        const QImage shot = slider.grab().toImage();
        const QColor sound = SoundColour(slider.palette());
        const int from = slider.MarkX(0);
        const int to = slider.MarkX(1306);
        // Half of full scale: half of the height, mirrored about the middle (the groove hides
        // a few rows of it).
        for (const int at : {50, 300, 500}) {
            const int rows = InkRows(shot, slider.MarkX(at), sound);
            QVERIFY2(rows >= 10 && rows <= 21, qPrintable(QString("at %1: %2").arg(at).arg(rows)));
        }
        QVERIFY(InkRows(shot, slider.MarkX(800), sound) <= 1); // silent: the middle line alone
        const int tick = slider.MarkX(980);
        QVERIFY(tick > from && tick < to);
        QCOMPARE(shot.pixelColor(tick, 0), slider.palette().color(QPalette::WindowText));
        QCOMPARE(shot.pixelColor(tick, 40), slider.palette().color(QPalette::WindowText));
        QVERIFY(shot.pixelColor(tick + 3, 0) != slider.palette().color(QPalette::WindowText));
    }

    void theWaveformIsLegibleInEveryPalette_data()
    {
        QTest::addColumn<QPalette>("palette");
        for (const test::NamedPalette& p : test::DesktopPalettes())
            QTest::newRow(qPrintable(p.name)) << p.palette;
    }

    void theWaveformIsLegibleInEveryPalette()
    {
        QFETCH(QPalette, palette);
        const QPalette before = QApplication::palette();
        test::UsePalette(palette);
        QVERIFY2(test::ContrastRatio(SoundColour(palette), palette.color(QPalette::Window)) >= 3.0,
                 qPrintable(SoundColour(palette).name()));
        QImage image(100, 40, QImage::Format_RGB32);
        image.fill(palette.color(QPalette::Window));
        QPainter painter(&image);
        const std::vector<float> columns(100, 0.25F); // less ink than background
        PaintPeaks(painter, image.rect(), columns, SoundColour(palette));
        painter.end();
        const test::InkMeasure ink = test::MeasureInk(image, image.rect());
        QVERIFY2(ink.strongest >= 3.0 && ink.inkPixels >= 100 * 10, qPrintable(ink.Describe()));
        test::UsePalette(before);
    }
};

} // namespace corvane::library

QTEST_MAIN(corvane::library::SeekSliderTest)
#include "SeekSliderTest.moc"
