#pragma once

#include "waveform/PeakProfile.h"

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QPainter;

namespace corvane::library {

// The waveform of the recording the player holds: one line per pixel column, mirrored about the
// middle and as tall as the column's peak, with the playing position as a line across it and the
// markers as ticks at its top and bottom edges. Its colours follow the palette (the sound in a
// blend of the text colour into the window's, the position in the highlight colour, the ticks in
// the text colour), so the dark and the high-contrast palettes draw it legibly too. Until a
// profile is given (while it is computed) it draws only the position and the ticks.
// A click or drag on it asks to seek there (onSeek).
//
// Threads: window thread only.
class WaveformView final : public QWidget {
    Q_OBJECT

public:
    explicit WaveformView(QWidget* parent = nullptr);

    // The waveform to draw; null for none.
    void SetProfile(std::shared_ptr<const waveform::PeakProfile> profile);
    const std::shared_ptr<const waveform::PeakProfile>& Profile() const { return profile_; }
    // Where the sound plays, of how long; both in milliseconds.
    void SetPosition(std::int64_t positionMs, std::int64_t lengthMs);
    // The markers' times in milliseconds.
    void SetMarkers(std::vector<std::uint32_t> times);

    // Called with the moment (ms) the user clicked or dragged to.
    std::function<void(std::int64_t ms)> onSeek;

    // Draws `columns` (peaks, 0 to 1, one per pixel column from the left of `area`) mirrored
    // about the middle of `area`.
    static void PaintPeaks(QPainter& painter, const QRect& area, std::span<const float> columns,
                           const QColor& colour);
    // The sound's colour in `palette`: the text colour blended halfway into the window's.
    static QColor SoundColour(const QPalette& palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int XOf(std::int64_t ms) const;
    void SeekTo(int x);

    std::shared_ptr<const waveform::PeakProfile> profile_;
    std::vector<float> columns_; // of profile_ at the current width
    std::int64_t positionMs_ = 0;
    std::int64_t lengthMs_ = 0;
    std::vector<std::uint32_t> markers_;
};

} // namespace corvane::library
