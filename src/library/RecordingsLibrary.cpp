#include "library/RecordingsLibrary.h"

#include "library/ListBoxSink.h"
#include "library/RecordingsList.h"
#include "library/Trash.h"
#include "markers/ChapterTag.h"
#include "resources/ResourceIds.h"
#include "system/Files.h"
#include "system/Text.h"

namespace corvane::library {

namespace {

constexpr int kList = res::IDC_RECORDINGS_LIST;
constexpr std::size_t kNameUnits = 23;

} // namespace

RecordingsLibrary::RecordingsLibrary(ui::Dialog& window, ui::MessageBoxes& messages,
                                     const settings::SettingsRecord& settings, int& listDirty,
                                     PlayerServices players, const platform::Clock& clock)
    : window_(window), messages_(messages), settings_(settings), listDirty_(listDirty),
      players_(std::move(players)), clock_(clock), watch_([this] { listDirty_ = 1; })
{
}

RecordingsLibrary::~RecordingsLibrary()
{
    ClosePlayer();
}

void RecordingsLibrary::RefreshRecordingList()
{
    if (!tipsSet_) {
        tipsSet_ = true;
        window_.ListOnTip(kList, [this](int index) { return LineTip(index); });
    }
    WatchStorageFolder();
    ListBoxSink sink(window_, kList);
    library::RefreshRecordingList(listDirty_, platform::Utf8ToUtf16(settings_.StorageFolderPath()),
                                  sink);
}

void RecordingsLibrary::WatchStorageFolder()
{
    // The list searches the folder part of the setting (up to its last separator, "\" on
    // Windows; none: the current directory), so that is the folder to watch.
    const std::string setting = settings_.StorageFolderPath();
    std::size_t end = setting.size();
    while (end > 0 && !platform::IsPathSeparator(setting[end - 1])) {
        --end;
    }
    const std::string folder = end == 0 ? "." : setting.substr(0, end);
    // A folder that was missing, or has gone (the watch ends with it), is tried again.
    if (folder == watchedFolder_ && watch_.IsWatching()) {
        return;
    }
    watchedFolder_ = folder;
    watch_.Watch(folder);
}

bool RecordingsLibrary::SelectedLine(std::u16string& line, std::optional<std::string>& path) const
{
    const int count = window_.ListGetCount(kList);
    const int selected = window_.ListGetCurSel(kList);
    // The line that says how many recordings are not listed is no recording.
    if (selected < 0 || selected >= count || IsNotListedLine(count, selected)) {
        return false;
    }
    line = window_.ListGetText(kList, selected);
    path = PathOfSelectedLine(count, selected, line);
    return true;
}

std::u16string RecordingsLibrary::LineTip(int index) const
{
    const int count = window_.ListGetCount(kList);
    if (index < 0 || index >= count) {
        return {};
    }
    std::u16string line = window_.ListGetText(kList, index);
    const std::optional<std::string> path = PathOfSelectedLine(count, index, line);
    // Read when asked: a tag's first bytes, for the one line under the pointer.
    const platform::Result<markers::MarkerList> marks =
        path ? markers::ReadMarkers(*path)
             : platform::Result<markers::MarkerList>(markers::MarkerList());
    if (marks && !marks.value().Empty()) {
        const std::size_t n = marks.value().Count();
        line +=
            u"\n" + platform::Utf8ToUtf16(std::to_string(n)) + (n == 1 ? u" marker" : u" markers");
    }
    return line;
}

void RecordingsLibrary::PlaySelected()
{
    std::u16string line;
    std::optional<std::string> path;
    if (!SelectedLine(line, path)) {
        return;
    }
    // The list keeps each line's exact file name; a line it did not make (none should exist) is
    // read as the recording name its first units spell, and the player says if there is none.
    PlaybackPath_ =
        path ? *path
             : settings_.StorageFolderPath() +
                   platform::Utf16ToUtf8(std::u16string_view(line).substr(0, kNameUnits));
    ClosePlayer();
    PlayerWindow_ = OpenPlayer(window_, PlaybackPath_, players_);
    PlayerWindow_->Play();
}

void RecordingsLibrary::AddMarker()
{
    if (Player* player = PlayerWindow()) {
        player->AddMarker();
    }
}

void RecordingsLibrary::DeleteSelected()
{
    std::u16string line;
    std::optional<std::string> path; // taken before asking: the list may be rebuilt meanwhile
    if (!SelectedLine(line, path)) {
        return;
    }
    if (messages_.AskYesNo(&window_, line, u"Delete the recording?", ui::Answer::Yes) !=
        ui::Answer::Yes) {
        return;
    }
    ClosePlayer();
    // Only the line's own file is ever removed; a line whose file is not known removes nothing.
    // A file that has gone already just loses its line at the rebuild; any other failure would
    // leave the recording in place without the user knowing why.
    if (path) {
        const platform::Result<Removal> removed = Discard(*path, clock_);
        if (!removed && removed.code() != platform::ErrorCode::NotFound) {
            messages_.Warn(&window_,
                           platform::Utf8ToUtf16("The recording \"" + *path +
                                                 "\" could not be deleted: " + removed.message() +
                                                 ".\n\nCheck that the storage folder can be "
                                                 "written to."),
                           u"Delete the recording?");
        }
    }
    listDirty_ = 1;
}

void RecordingsLibrary::ClosePlayer()
{
    if (PlayerWindow_ == nullptr) {
        return;
    }
    // Forgotten first: stopping may run the player's handlers, which may come back here.
    const std::unique_ptr<Player> player = std::move(PlayerWindow_);
    player->Stop();
}

} // namespace corvane::library
