#pragma once

#include <QColor>
#include <QHash>
#include <QStaticText>
#include <QWidget>
#include <limits>
#include <vector>

namespace corvane::app {

// A horizontal bar that shows a sound level in dBFS, empty at kFloorDbfs and below, full at
// 0 dBFS: green up to kAmberDbfs, amber up to kRedDbfs, red above. Every colour comes from the
// widget's palette: the trough is its Base, the frame its Mid, the value text its WindowText, and
// the zones keep their hues at a lightness that stands out from the Base (a contrast of 3:1 at
// least, against the Window too where both can be met), so they stay apart and legible in light,
// dark and high contrast palettes alike.
// The value is written at the bar's right end ("-6.0 dBFS", or "silence" for digital silence).
//
// Screen readers find it as a progress bar whose name is the widget's accessible name and
// whose value is that text; its value interface gives the level in dBFS (clamped to
// kFloorDbfs .. 0). A change of the value shown is announced to them.
//
// Threads: window thread only.
class LevelMeterBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double kFloorDbfs = -60.0;
    static constexpr double kAmberDbfs = -12.0;
    static constexpr double kRedDbfs = -3.0;

    explicit LevelMeterBar(QWidget* parent = nullptr);

    // Shows `dbfs`; minus infinity for digital silence (and before any sound has been measured).
    void SetLevel(double dbfs);
    double Level() const { return dbfs_; }
    // While paused the value reads "Paused" (set the level to silence first: the bar empties).
    void SetPaused(bool paused);
    // The value as shown and read out.
    const QString& ValueText() const { return valueText_; }
    // The colour of the bar where it shows `dbfs`, in the widget's palette.
    QColor ZoneColour(double dbfs) const;
    // The same in `palette`.
    static QColor ZoneColour(double dbfs, const QPalette& palette);
    // Shows the last moments of the input as a scrolling waveform instead of the bar: `peaks`
    // (shares of full scale, oldest first, one per pixel column from the right end of the bar
    // leftwards), each column as tall as its level on the bar's dBFS scale and in its zone's
    // colour. The value text and what screen readers hear stay the level's. Empty: the bar.
    void SetWaveform(std::vector<float> peaks);
    // The pixel columns the waveform fills.
    int WaveformColumns() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QString TextOf(bool paused, double dbfs);
    QRect BarArea() const;
    // Where the value is written, right of the bar.
    QRect TextArea() const;
    // The room the value takes, measured once for each font (the meter repaints ten times a
    // second while recording).
    int TextWidth() const;

    double dbfs_ = -std::numeric_limits<double>::infinity();
    mutable int textWidth_ = -1;
    // Each value text as laid out in the meter's font, with its advance, kept while the font
    // is: a level shows one of a few hundred texts, and laying one out costs more than painting
    // the whole bar.
    struct LaidOutText {
        QStaticText text;
        qreal width = 0;
    };
    QHash<QString, LaidOutText> laidOut_;
    std::vector<float> waveform_;
    bool paused_ = false;
    QString valueText_ = TextOf(false, dbfs_);
};

} // namespace corvane::app
