#pragma once

#include "ui/MessageBoxes.h"

#include <deque>
#include <functional>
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
        ui::Dialog* owner;
    };

    void Script(ui::Answer answer) { answers_.push_back(answer); }
    // Runs `step` inside every box from now on, once it has been recorded.
    void WhileOpen(std::function<void()> step) { whileOpen_ = std::move(step); }

    ui::Answer AskYesNo(ui::Dialog* owner, std::u16string_view text, std::u16string_view caption,
                        ui::Answer defaultButton) override;
    void Inform(ui::Dialog* owner, std::u16string_view text, std::u16string_view caption) override;
    void Warn(ui::Dialog* owner, std::u16string_view text, std::u16string_view caption) override;

    const std::vector<Shown>& shown() const { return shown_; }

private:
    void RunWhileOpen();

    std::deque<ui::Answer> answers_;
    std::vector<Shown> shown_;
    std::function<void()> whileOpen_;
};

} // namespace corvane::test
