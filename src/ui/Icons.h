#pragma once

#include <QIcon>

namespace corvane::ui {

// Icon resource `iconId` (for example 128, the program's icon); a null icon when there is none.
// Window thread only.
QIcon LoadIcon(int iconId);

} // namespace corvane::ui
