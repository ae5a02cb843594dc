#include "library/ListBoxSink.h"

namespace corvane::library {

ListBoxSink::ListBoxSink(ui::Dialog& dialog, int listBoxId) : dialog_(dialog), listBoxId_(listBoxId)
{
}

void ListBoxSink::ResetContent()
{
    // A folder of thousands of recordings is drawn once, when the whole list is in.
    dialog_.ListFreeze(listBoxId_, true);
    dialog_.ListResetContent(listBoxId_);
}

void ListBoxSink::AddString(std::u16string_view line, std::string_view /*exactName*/)
{
    dialog_.ListAddString(listBoxId_, line);
}

bool ListBoxSink::TakeLines(int count, LineAt lineAt)
{
    dialog_.ListSetLines(listBoxId_, count, lineAt);
    return true;
}

void ListBoxSink::FinishContent()
{
    dialog_.ListFreeze(listBoxId_, false);
}

} // namespace corvane::library
