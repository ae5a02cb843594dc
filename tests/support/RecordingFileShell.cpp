#include "RecordingFileShell.h"

namespace corvane::test {

platform::Result<> RecordingFileShell::CopyToClipboard(ui::Dialog&, const std::string& path)
{
    if (copyError) {
        return *copyError;
    }
    copied.push_back(path);
    return {};
}

void RecordingFileShell::ShowInFolder(ui::Dialog&, const std::string& path, Done done)
{
    shown.push_back(path);
    if (answerLater) {
        waiting_.push_back(std::move(done));
        return;
    }
    done(showError ? platform::Result<>(*showError) : platform::Result<>());
}

void RecordingFileShell::Answer()
{
    std::vector<Done> waiting = std::move(waiting_);
    for (const Done& done : waiting) {
        done(showError ? platform::Result<>(*showError) : platform::Result<>());
    }
}

void RecordingFileShell::DragLinesOut(ui::Dialog&, int listId, FileOfLine fileOf)
{
    dragList = listId;
    fileOf_ = std::move(fileOf);
}

std::optional<std::string> RecordingFileShell::DraggedFile(int index) const
{
    return fileOf_ ? fileOf_(index) : std::nullopt;
}

} // namespace corvane::test
