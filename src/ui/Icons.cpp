#include "ui/Icons.h"

#include "resources/Resources.h"

#include <QString>

namespace corvane::ui {

QIcon LoadIcon(int iconId)
{
    const std::string path = res::IconResourcePath(iconId);
    return path.empty() ? QIcon() : QIcon(QString::fromStdString(path));
}

} // namespace corvane::ui
