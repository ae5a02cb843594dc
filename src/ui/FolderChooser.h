#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::ui {

class Dialog;

// The desktop's folder chooser. Window thread only; tests substitute a scripted one.
class FolderChooser {
public:
    virtual ~FolderChooser() = default;

    // Shows the chooser modal to `owner` (may be nullptr), captioned `caption` and opened at the
    // folder `start` (where the system chooses when it is empty or no folder), and returns when
    // the user has chosen: the folder's path, or nothing when the chooser was cancelled or could
    // not be shown. Timers keep ticking meanwhile.
    virtual std::optional<std::u16string> ChooseFolder(Dialog* owner, std::u16string_view start,
                                                       std::u16string_view caption) = 0;
};

// The window system's chooser: Qt's folder dialog, or the Windows folder picker.
FolderChooser& SystemFolderChooser();

} // namespace corvane::ui
