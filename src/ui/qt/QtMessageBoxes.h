#pragma once

#include "ui/MessageBoxes.h"

namespace corvane::ui {

// The message boxes of the program, shown with QMessageBox.
class QtMessageBoxes final : public MessageBoxes {
public:
    Answer AskYesNo(Dialog* owner, std::u16string_view text, std::u16string_view caption,
                    Answer defaultButton) override;
    void Inform(Dialog* owner, std::u16string_view text, std::u16string_view caption) override;
    void Warn(Dialog* owner, std::u16string_view text, std::u16string_view caption) override;
};

} // namespace corvane::ui
