#pragma once

#include <QIcon>

namespace corvane::ui {

// Icon resource `iconId` (for example res::IDR_MAINFRAME, the program's icon); a null icon when
// there is none. Window thread only.
QIcon LoadIcon(int iconId);

} // namespace corvane::ui
