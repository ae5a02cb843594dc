#include "ScriptedMessageBoxes.h"

namespace corvane::test {

ui::Answer ScriptedMessageBoxes::AskYesNo(ui::Dialog* owner, std::u16string_view text,
                                          std::u16string_view caption, ui::Answer defaultButton)
{
    shown_.push_back(
        {Kind::Question, std::u16string(text), std::u16string(caption), defaultButton, owner});
    RunWhileOpen();
    if (answers_.empty()) {
        return ui::Answer::No;
    }
    const ui::Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedMessageBoxes::Inform(ui::Dialog* owner, std::u16string_view text,
                                  std::u16string_view caption)
{
    shown_.push_back(
        {Kind::Information, std::u16string(text), std::u16string(caption), ui::Answer::Yes, owner});
    RunWhileOpen();
}

void ScriptedMessageBoxes::Warn(ui::Dialog* owner, std::u16string_view text,
                                std::u16string_view caption)
{
    shown_.push_back(
        {Kind::Warning, std::u16string(text), std::u16string(caption), ui::Answer::Yes, owner});
    RunWhileOpen();
}

void ScriptedMessageBoxes::RunWhileOpen()
{
    if (whileOpen_) {
        const std::function<void()> step = whileOpen_; // the step may replace itself
        step();
    }
}

} // namespace corvane::test
