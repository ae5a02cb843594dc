#pragma once

#include <QSlider>

namespace corvane::library {

// The player's position slider: a click on its track moves the handle straight to the point
// clicked (and a drag may go on from there), as in media players, rather than by a page. The
// keyboard and the handle behave as in any slider. Window thread only.
class SeekSlider final : public QSlider {
    Q_OBJECT

public:
    explicit SeekSlider(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace corvane::library
