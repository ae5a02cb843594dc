#pragma once

#include "ui/MessageBoxes.h"

namespace corvane::ui {

// The message boxes of the program, shown with MessageBoxW and owned by the owner dialog's
// window (disabled while the box is open). The Yes/No box has no icon and no way to be closed
// without an answer (the system's rule for it: no Escape, no close button), which reads as No.
class Win32MessageBoxes final : public MessageBoxes {
public:
    Answer AskYesNo(Dialog* owner, std::u16string_view text, std::u16string_view caption,
                    Answer defaultButton) override;
    void Inform(Dialog* owner, std::u16string_view text, std::u16string_view caption) override;
    void Warn(Dialog* owner, std::u16string_view text, std::u16string_view caption) override;
};

} // namespace corvane::ui
