#pragma once

#include "ui/MessageBoxes.h"

#include <deque>
#include <string>
#include <vector>

namespace corvane::test {

// Message boxes for tests: questions are answered from a script (No once it runs out), and
// every box is recorded. Optionally runs a step while the "box is open" (as a real box would let
// timers and other handlers run), for tests that change state mid-question.
class ScriptedMessageBoxes final : public ui::MessageBoxes {
public:
    enum class Kind { Question, Information, Warning };
    struct Shown {
        Kind kind;
        std::u16string text;
        std::u16string caption;
        ui::Answer defaultButton; // questions only
        QWidget* owner;
    };

    void Script(ui::Answer answer) { answers_.push_back(answer); }

    ui::Answer AskYesNo(QWidget* owner, std::u16string_view text, std::u16string_view caption,
                        ui::Answer defaultButton) override;
    void Inform(QWidget* owner, std::u16string_view text, std::u16string_view caption) override;
    void Warn(QWidget* owner, std::u16string_view text, std::u16string_view caption) override;

    const std::vector<Shown>& shown() const { return shown_; }

private:
    std::deque<ui::Answer> answers_;
    std::vector<Shown> shown_;
};

} // namespace corvane::test
