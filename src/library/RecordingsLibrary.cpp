#include "library/RecordingsLibrary.h"

#include "library/ListBoxSink.h"
#include "library/ListLine.h"
#include "library/PlayerStrip.h"
#include "library/RecordingsList.h"
#include "library/Trash.h"
#include "markers/ChapterTag.h"
#include "resources/ResourceIds.h"
#include "sound/Mp3Decoder.h"
#include "system/Files.h"
#include "system/Text.h"

#include <cstdio>
#include <ctime>

namespace corvane::library {

namespace {

constexpr int kList = res::IDC_RECORDINGS_LIST;
constexpr std::size_t kNameUnits = 23;

// Where the file's own name starts in its path.
std::size_t NameStart(const std::string& path)
{
    std::size_t start = path.size();
    while (start > 0 && !platform::IsPathSeparator(path[start - 1])) {
        --start;
    }
    return start;
}

// The file's own name, without its folder, as the user reads it.
std::u16string NameOf(const std::string& path)
{
    return platform::Utf8ToUtf16(path.substr(NameStart(path)));
}

std::u16string Quoted(std::u16string_view text)
{
    return u"\"" + std::u16string(text) + u"\"";
}

// Characters that no name of a file may hold here, beside the separators and control characters.
#ifdef _WIN32
constexpr std::u16string_view kForbiddenInNames = u"\\/:*?\"<>|";
#else
constexpr std::u16string_view kForbiddenInNames = u"/";
#endif

// Why `name` (without its extension) cannot be a recording's new name; empty when it can.
std::u16string RefusalOfName(std::u16string_view name)
{
    if (name.empty()) {
        return u"A recording needs a name";
    }
    if (name == u"." || name == u"..") {
        return Quoted(name) + u" cannot be the name of a recording";
    }
    for (const char16_t c : name) {
        if (c < 0x20 || c == 0x7F) {
            return u"A recording's name cannot hold control characters";
        }
        if (kForbiddenInNames.find(c) != std::u16string_view::npos) {
            std::u16string list;
            for (const char16_t forbidden : kForbiddenInNames) {
                list += (list.empty() ? u"" : u" ") + std::u16string(1, forbidden);
            }
            return u"A recording's name cannot hold any of " + list;
        }
    }
    return {};
}

} // namespace

RecordingsLibrary::RecordingsLibrary(ui::Dialog& window, ui::MessageBoxes& messages,
                                     const settings::SettingsRecord& settings, int& listDirty,
                                     PlayerServices players, const platform::Clock& clock,
                                     FileShell* shell)
    : window_(window), messages_(messages), settings_(settings), listDirty_(listDirty),
      players_(std::move(players)), clock_(clock), shell_(shell),
      self_(std::make_shared<RecordingsLibrary*>(this)), watch_([this] { listDirty_ = 1; })
{
    window_.ListOnToolTip(kList, [this](int index) { return ToolTipOf(index); });
    if (shell_ != nullptr) {
        // The list may outlive the library for a moment: its lines then drag nothing.
        shell_->DragLinesOut(
            window_, kList, [self = std::weak_ptr<RecordingsLibrary*>(self_)](int index) {
                const std::shared_ptr<RecordingsLibrary*> library = self.lock();
                return library != nullptr ? (*library)->FileOfLine(index) : std::nullopt;
            });
    }
}

RecordingsLibrary::~RecordingsLibrary()
{
    ClosePlayer();
}

void RecordingsLibrary::RefreshRecordingList()
{
    WatchStorageFolder();
    // A rebuild would take the field of a rename away while the user types in it; it waits until
    // the field closes (the flag stays set).
    if (window_.ListIsEditing(kList)) {
        return;
    }
    const bool rebuilds = listDirty_ == 1;
    ListBoxSink sink(window_, kList);
    library::RefreshRecordingList(listDirty_, platform::Utf8ToUtf16(settings_.StorageFolderPath()),
                                  sink);
    if (rebuilds && !selectAfterRebuild_.empty()) {
        SelectListedFile(selectAfterRebuild_);
        selectAfterRebuild_.clear();
    }
    EnableFileCommands();
}

std::optional<std::string> RecordingsLibrary::FileOfLine(int index) const
{
    const int count = window_.ListGetCount(kList);
    if (index < 0 || index >= count || IsNotListedLine(count, index)) {
        return std::nullopt;
    }
    return PathOfSelectedLine(count, index, window_.ListGetText(kList, index));
}

void RecordingsLibrary::EnableFileCommands()
{
    std::u16string line;
    std::optional<std::string> path;
    const bool enabled = shell_ != nullptr && SelectedLine(line, path) && path.has_value();
    if (fileCommandsEnabled_ == enabled) {
        return;
    }
    fileCommandsEnabled_ = enabled;
    window_.SetMenuItem(res::ID_ITEMS_COPY, u"&Copy", enabled);
    window_.SetMenuItem(res::ID_ITEMS_SHOWINFOLDER, u"Show in &Folder", enabled);
}

std::optional<std::string> RecordingsLibrary::SelectedFileForShell()
{
    std::u16string line;
    std::optional<std::string> path;
    if (shell_ == nullptr || !SelectedLine(line, path) || !path) {
        return std::nullopt;
    }
    const platform::Result<platform::FileFacts> facts = platform::InspectPath(*path);
    if (!facts && facts.code() == platform::ErrorCode::NotFound) {
        window_.ShowNotice(Quoted(NameOf(*path)) + u" is no longer in the storage folder.");
        listDirty_ = 1;
        return std::nullopt;
    }
    return path;
}

void RecordingsLibrary::CopySelected()
{
    const std::optional<std::string> path = SelectedFileForShell();
    if (!path) {
        return;
    }
    const platform::Result<> copied = shell_->CopyToClipboard(window_, *path);
    if (!copied) {
        window_.ShowNotice(Quoted(NameOf(*path)) + u" could not be put on the clipboard: " +
                           platform::Utf8ToUtf16(copied.message()) +
                           u". Choose Copy again in a moment.");
    }
}

void RecordingsLibrary::ShowSelectedInFolder()
{
    const std::optional<std::string> path = SelectedFileForShell();
    if (!path) {
        return;
    }
    // Where to look without a file manager: the folder as the user reads it.
    const std::u16string folder = platform::Utf8ToUtf16(path->substr(0, NameStart(*path)));
    shell_->ShowInFolder(window_, *path,
                         [self = std::weak_ptr<RecordingsLibrary*>(self_), name = NameOf(*path),
                          folder](const platform::Result<>& shown) {
                             const std::shared_ptr<RecordingsLibrary*> library = self.lock();
                             if (library == nullptr || shown) {
                                 return;
                             }
                             (*library)->window_.ShowNotice(
                                 u"The folder of " + Quoted(name) + u" could not be opened: " +
                                 platform::Utf8ToUtf16(shown.message()) +
                                 u". The recording is in " + Quoted(folder) + u".");
                         });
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

std::u16string RecordingsLibrary::ToolTipOf(int index) const
{
    const std::optional<std::string> path =
        PathOfSelectedLine(window_.ListGetCount(kList), index, window_.ListGetText(kList, index));
    if (!path) {
        return {};
    }
    const platform::Result<platform::FileFacts> facts = platform::InspectPath(*path);
    if (!facts || facts.value().kind != platform::FileFacts::Kind::Regular) {
        return {};
    }
    // The decoder reads only as far as it needs for the length of one file, when asked.
    platform::Mp3Decoder decoder;
    std::u16string tip;
    if (decoder.Open(*path) && decoder.Format().sampleRate > 0) {
        tip = u"Duration: " +
              PlayerStrip::FormatTime(decoder.LengthFrames() * 1000 / decoder.Format().sampleRate) +
              u"\n";
    }
    const platform::SystemTime t =
        platform::LocalTimeOf(static_cast<std::time_t>(facts.value().modifiedSeconds));
    char modified[64];
    std::snprintf(modified, sizeof modified, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{t.wYear},
                  unsigned{t.wMonth}, unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute},
                  unsigned{t.wSecond});
    tip += u"Size: " + SizeForPeople(facts.value().size) + u"\nModified: " +
           platform::Utf8ToUtf16(modified);
    // Read when asked: a tag's first bytes, for the one line under the pointer.
    const platform::Result<markers::MarkerList> marks = markers::ReadMarkers(*path);
    if (marks && !marks.value().Empty()) {
        const std::size_t n = marks.value().Count();
        tip +=
            u"\n" + platform::Utf8ToUtf16(std::to_string(n)) + (n == 1 ? u" marker" : u" markers");
    }
    return tip;
}

void RecordingsLibrary::PlaySelected()
{
    EnableFileCommands();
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
        TrashedFile where;
        const platform::Result<Removal> removed = Discard(*path, clock_, &where);
        if (removed) {
            OfferUndo(removed.value(), where, NameOf(*path));
        } else if (removed.code() != platform::ErrorCode::NotFound) {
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

void RecordingsLibrary::OfferUndo(Removal removal, const TrashedFile& where,
                                  const std::u16string& name)
{
    lastTrashed_ = where;
    if (removal == Removal::Deleted) {
        window_.ShowNotice(u"Deleted \"" + name +
                           u"\": no Trash could take it, so it cannot be "
                           u"brought back.");
    } else if (lastTrashed_.CanRestore()) {
        window_.ShowNotice(u"Moved \"" + name + u"\" to the Trash.", u"&Undo",
                           [this] { UndoDelete(); });
    } else {
        window_.ShowNotice(u"Moved \"" + name + u"\" to the Trash.");
    }
}

void RecordingsLibrary::RenameSelected()
{
    std::u16string line;
    std::optional<std::string> path;
    if (!SelectedLine(line, path) || !path) {
        return;
    }
    const std::size_t nameStart = NameStart(*path);
    std::string stem = path->substr(nameStart);
    std::string extension;
    if (stem.size() > 4) {
        std::string tail = stem.substr(stem.size() - 4);
        for (char& c : tail) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (tail == ".mp3") {
            extension = stem.substr(stem.size() - 4); // as the file has it: ".MP3" stays
            stem.resize(stem.size() - 4);
        }
    }
    window_.ListEditLine(kList, window_.ListGetCurSel(kList), platform::Utf8ToUtf16(stem),
                         [this, file = *path, nameStart, extension](std::u16string typed) {
                             FinishRename(file, nameStart, typed, extension);
                         });
}

void RecordingsLibrary::FinishRename(const std::string& path, std::size_t nameStart,
                                     const std::u16string& typed, const std::string& extension)
{
    const std::u16string oldName = NameOf(path);
    const std::u16string keeps = u": " + Quoted(oldName) + u" keeps its name.";
    if (const std::u16string refusal = RefusalOfName(typed); !refusal.empty()) {
        window_.ShowNotice(refusal + keeps);
        return;
    }
    const std::string newPath =
        path.substr(0, nameStart) + platform::Utf16ToUtf8(typed) + extension;
    if (newPath == path) {
        return;
    }
    // The player lets go of the file while it changes its name, and takes it up again where it was.
    const Player* player = PlayerWindow();
    const bool reopen = player != nullptr && player->Path() == path;
    const PlayerStatus before = reopen ? player->Status() : PlayerStatus{};
    if (reopen) {
        ClosePlayer();
    }
    const platform::Result<bool> renamed = platform::RenameNoReplace(path, newPath);
    const bool done = renamed && renamed.value();
    const std::string& now = done ? newPath : path;
    if (reopen) {
        PlaybackPath_ = now;
        PlayerWindow_ = OpenPlayer(window_, now, players_);
        // Rounded up to the millisecond, so that nothing heard already is heard again.
        const std::int64_t at =
            before.sampleRate > 0
                ? (before.positionFrames * 1000 + before.sampleRate - 1) / before.sampleRate
                : 0;
        PlayerWindow_->SeekMs(at);
        if (before.state == PlayerState::Playing) {
            PlayerWindow_->Play();
        }
    }
    if (done) {
        (void)platform::SyncFolder(path.substr(0, nameStart));
        window_.ShowNotice(u"");
    } else if (renamed) {
        window_.ShowNotice(Quoted(platform::Utf8ToUtf16(newPath.substr(nameStart))) +
                           u" is the name of another file of the folder already" + keeps);
    } else {
        window_.ShowNotice(Quoted(oldName) + u" could not be renamed: " +
                           platform::Utf8ToUtf16(renamed.message()) +
                           u". Choose another name, or check that the storage folder can be "
                           u"written to.");
    }
    selectAfterRebuild_ = now;
    listDirty_ = 1;
}

void RecordingsLibrary::SelectListedFile(const std::string& path)
{
    const int count = window_.ListGetCount(kList);
    for (int i = 0; i < count; ++i) {
        if (PathOfSelectedLine(count, i, window_.ListGetText(kList, i)) == path) {
            window_.ListSetCurSel(kList, i);
            return;
        }
    }
}

void RecordingsLibrary::UndoDelete()
{
    if (!lastTrashed_.CanRestore()) {
        return;
    }
    const std::u16string name = NameOf(lastTrashed_.originalPath);
    const platform::Result<bool> restored = Restore(lastTrashed_);
    if (restored && restored.value()) {
        lastTrashed_ = {};
        window_.ShowNotice(u"");
        listDirty_ = 1;
        return;
    }
    if (restored) {
        window_.ShowNotice(u"\"" + name +
                               u"\" was not brought back: another file has that name now. "
                               u"Rename or move that file, then choose Undo Delete again.",
                           u"&Undo", [this] { UndoDelete(); });
    } else if (restored.code() == platform::ErrorCode::NotFound) {
        lastTrashed_ = {};
        window_.ShowNotice(u"\"" + name +
                           u"\" was not brought back: it is no longer in the Trash.");
    } else {
        window_.ShowNotice(u"\"" + name + u"\" was not brought back: " +
                               platform::Utf8ToUtf16(restored.message()) +
                               u". Check that the storage folder can be written to.",
                           u"&Undo", [this] { UndoDelete(); });
    }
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
