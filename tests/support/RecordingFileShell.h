#pragma once

#include "library/FileShell.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// A file shell that does nothing on the desktop: it keeps what it was asked (the files copied,
// the files to show) and answers as the test scripts it, at once or when the test says.
class RecordingFileShell final : public library::FileShell {
public:
    platform::Result<> CopyToClipboard(ui::Dialog& owner, const std::string& path) override;
    void ShowInFolder(ui::Dialog& owner, const std::string& path, Done done) override;
    void DragLinesOut(ui::Dialog& window, int listId, FileOfLine fileOf) override;

    // What the next copies answer, and what Show in Folder answers (when `answerLater`, only
    // at Answer()).
    std::optional<platform::Error> copyError;
    std::optional<platform::Error> showError;
    bool answerLater = false;
    // Answers the Show in Folder calls that wait, in order.
    void Answer();

    std::vector<std::string> copied;
    std::vector<std::string> shown;
    // The file a drag of line `index` of the list would hand over.
    std::optional<std::string> DraggedFile(int index) const;
    int dragList = 0; // the list whose lines are dragged; 0 before DragLinesOut

private:
    FileOfLine fileOf_;
    std::vector<Done> waiting_;
};

} // namespace corvane::test
