#include "ui/BusyCursor.h"

#include <QApplication>
#include <QCursor>

namespace corvane::ui {

// Qt keeps a stack of override cursors, so nested ones stack as the contract says.
BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace corvane::ui
