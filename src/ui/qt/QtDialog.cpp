#include "ui/qt/QtDialog.h"

#include "ui/qt/DialogWindow.h"

namespace corvane::ui::qt {

QDialog* Widget(const Dialog& dialog)
{
    return &dialog.Window();
}

Dialog* DialogOf(const QWidget* window)
{
    const auto* own = dynamic_cast<const DialogWindow*>(window);
    return own != nullptr ? &own->Owner() : nullptr;
}

QWidget* Control(const Dialog& dialog, int id)
{
    return dialog.Window().Control(id);
}

int ControlId(const Dialog& dialog, const QWidget* widget)
{
    return dialog.Window().ControlId(widget);
}

QMenuBar* MenuBar(const Dialog& dialog)
{
    return dialog.Window().MenuBar();
}

QAction* MenuCommand(const Dialog& dialog, int command)
{
    return dialog.Window().MenuCommand(command);
}

QWidget* ClientArea(const Dialog& dialog)
{
    return dialog.Window().ClientArea();
}

const QFont& DialogFont(const Dialog& dialog)
{
    return dialog.Window().DialogFont();
}

const DialogBaseUnits& BaseUnits(const Dialog& dialog)
{
    return dialog.Window().BaseUnits();
}

void SetBottomStrip(Dialog& dialog, QWidget* strip)
{
    dialog.Window().SetBottomStrip(strip);
}

} // namespace corvane::ui::qt
