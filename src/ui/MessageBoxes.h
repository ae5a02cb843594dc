#pragma once

#include <string_view>

namespace corvane::ui {

class Dialog;

enum class Answer { Yes, No };

// The program's message boxes. Each call shows a modal box owned by `owner` (may be nullptr:
// a box of its own) and returns when the user has answered; timers keep ticking meanwhile.
// Window thread only. Tests substitute a scripted implementation.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;

    // A Yes/No question without an icon, `defaultButton` answering Enter. Closing the box without
    // choosing (Escape, the caption's close button) answers No.
    virtual Answer AskYesNo(Dialog* owner, std::u16string_view text, std::u16string_view caption,
                            Answer defaultButton) = 0;
    // A message with an OK button and an information or a warning icon.
    virtual void Inform(Dialog* owner, std::u16string_view text, std::u16string_view caption) = 0;
    virtual void Warn(Dialog* owner, std::u16string_view text, std::u16string_view caption) = 0;
};

} // namespace corvane::ui
