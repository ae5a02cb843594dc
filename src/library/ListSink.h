#pragma once

#include <string>
#include <string_view>

namespace corvane::library {

// Where a rebuild of the recordings list puts its lines: the main window adapts it to its list
// box (res::IDC_RECORDINGS_LIST). All calls come on the window thread, from RefreshRecordingList,
// in the order ResetContent, TakeLines, AddString for each line from the top line down (none when
// TakeLines took them), FinishContent.
class ListSink {
public:
    virtual ~ListSink() = default;

    // Empty the list; this also drops its selection.
    virtual void ResetContent() = 0;

    // Append one line below the others, unsorted. `exactName` holds the exact bytes of the file's
    // name (no folder part; possibly not valid UTF-8, empty when the name could not be kept); the
    // sink may keep it with the line, but PathOfSelectedLine needs only the line's text. Both
    // views are valid for this call only.
    virtual void AddString(std::u16string_view line, std::string_view exactName) = 0;

    // The `count` lines of this rebuild at once: line i from the top is lineAt(i), which the sink
    // may call whenever it wants a line shown or read, up to the next rebuild's ResetContent.
    // True when the sink takes its lines so; false (the default) has them come by AddString.
    using LineAt = std::u16string (*)(int index);
    virtual bool TakeLines(int /*count*/, LineAt /*lineAt*/) { return false; }

    // Every line of this rebuild has been added (a sink may batch the lines until here).
    virtual void FinishContent() {}
};

} // namespace corvane::library
