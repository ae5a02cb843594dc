#include "settings/qt/OptionsStrip.h"

#include "settings/Options.h"
#include "ui/qt/QtDialog.h"

#include <QVBoxLayout>
#include <QWidget>

namespace corvane::settings {

void AddOptionsRow(Options& options, QWidget* row)
{
    // The dialog takes one strip: the rows share it.
    QWidget* window = ui::qt::Widget(options);
    auto* strip =
        window->findChild<QWidget*>(QStringLiteral("OptionsRows"), Qt::FindDirectChildrenOnly);
    if (strip == nullptr) {
        strip = new QWidget(window);
        strip->setObjectName(QStringLiteral("OptionsRows"));
        auto* rows = new QVBoxLayout(strip);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
    }
    strip->layout()->addWidget(row);
    ui::qt::SetBottomStrip(options, strip);
}

} // namespace corvane::settings
