/*
 * Records every box it is asked to show and answers questions from the front of a queue filled
 * beforehand, so no window opens and no call waits for a person.
 */
#include "ScriptedMessageBoxes.h"

namespace corvane::test {

ui::Answer ScriptedMessageBoxes::AskYesNo(QWidget* owner, std::u16string_view text,
                                          std::u16string_view caption, ui::Answer defaultButton)
{
    shown_.push_back(
        {Kind::Question, std::u16string(text), std::u16string(caption), defaultButton, owner});
    // With an empty script the answer is No even when `defaultButton` is Yes; the default is only
    // recorded.
    if (answers_.empty()) {
        return ui::Answer::No;
    }
    const ui::Answer answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedMessageBoxes::Inform(QWidget* owner, std::u16string_view text,
                                  std::u16string_view caption)
{
    shown_.push_back(
        {Kind::Information, std::u16string(text), std::u16string(caption), ui::Answer::Yes, owner});
}

void ScriptedMessageBoxes::Warn(QWidget* owner, std::u16string_view text,
                                std::u16string_view caption)
{
    shown_.push_back(
        {Kind::Warning, std::u16string(text), std::u16string(caption), ui::Answer::Yes, owner});
}

} // namespace corvane::test
