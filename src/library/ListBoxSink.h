#pragma once

#include "library/ListSink.h"
#include "ui/Dialog.h"

namespace corvane::library {

// The recordings list's lines into a list box of a dialog (res::IDC_RECORDINGS_LIST of the main
// window). Window thread only.
class ListBoxSink final : public ListSink {
public:
    ListBoxSink(ui::Dialog& dialog, int listBoxId);

    void ResetContent() override;
    void AddString(std::u16string_view line, std::string_view exactName) override;
    bool TakeLines(int count, LineAt lineAt) override;
    void FinishContent() override;

private:
    ui::Dialog& dialog_;
    int listBoxId_;
};

} // namespace corvane::library
