#include "library/ListBoxSink.h"

#include <QListWidget>

namespace corvane::library {

ListBoxSink::ListBoxSink(ui::Dialog& dialog, int listBoxId) : dialog_(dialog), listBoxId_(listBoxId)
{
}

void ListBoxSink::ResetContent()
{
    // A folder of thousands of recordings is drawn once, when the whole list is in.
    if (auto* list = dialog_.ControlAs<QListWidget>(listBoxId_)) {
        list->setUpdatesEnabled(false);
    }
    dialog_.ListResetContent(listBoxId_);
}

void ListBoxSink::AddString(std::u16string_view line, std::string_view /*exactName*/)
{
    dialog_.ListAddString(listBoxId_, line);
}

void ListBoxSink::FinishContent()
{
    if (auto* list = dialog_.ControlAs<QListWidget>(listBoxId_)) {
        list->setUpdatesEnabled(true);
    }
}

} // namespace corvane::library
