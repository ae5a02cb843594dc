#pragma once

#include "waveform/PeakProfile.h"

#include <QSlider>
#include <memory>
#include <vector>

namespace corvane::library {

// The player's position slider: a click on its track moves the handle straight to the point
// clicked (and a drag may go on from there), as in media players, rather than by a page. The
// keyboard and the handle behave as in any slider. Marks (the markers of the recording) show as
// ticks across its groove, in the palette's text colour, over the recording's waveform, drawn
// behind the groove in the palette's colours (SoundColour). Window thread only.
class SeekSlider final : public QSlider {
    Q_OBJECT

public:
    explicit SeekSlider(QWidget* parent = nullptr);

    // The values (in the slider's range) at which ticks are drawn.
    void SetMarks(std::vector<int> values);
    const std::vector<int>& Marks() const { return marks_; }
    // Where on the widget the tick of `value` is drawn (its x).
    int MarkX(int value) const;
    // The waveform drawn behind the groove, across the range; null for none.
    void SetPeaks(std::shared_ptr<const waveform::PeakProfile> profile);
    const std::shared_ptr<const waveform::PeakProfile>& Peaks() const { return peaks_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect TrackArea() const; // from the handle's centre at the minimum to it at the maximum

    std::vector<int> marks_;
    std::shared_ptr<const waveform::PeakProfile> peaks_;
    std::vector<float> columns_; // of peaks_ across TrackArea()
};

} // namespace corvane::library
