#pragma once

#include "ListLine.h"
#include "ListSink.h"
#include "system/DirectorySearch.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::library {

// The tables of the last rebuild: rows 1 to N in the order the search returned the entries, row 0
// never used, so at most 31,999 entries (the last 31,999 the search returned). Static storage for
// the life of the program; a rebuild allocates nothing for them. They are also what the list
// shows: its lines are formed from them when asked for. Beside them the list keeps the folder
// searched and, for each row whose name row does not spell the entry's name byte for byte, the
// exact bytes of that name (up to 255 bytes, the longest name Linux allows). Touched only on the
// window thread.
inline constexpr int kTableRows = 32000;
inline constexpr int kMaxListedEntries = kTableRows - 1;
extern char16_t NameTable[kTableRows][kNameRowUnits];
extern char16_t SizeTable[kTableRows][kSizeRowUnits];

// The tick of the list's refresh timer (res::TIMER_REFRESH_LIST, every 1000 ms), on the window
// thread. When `listDirty` is not 1, nothing at all happens. Otherwise `listDirty` becomes 0 before
// the search; the storage folder text followed directly by "*.Mp3" is searched (see
// platform::SearchDirectory: the folder text is a name prefix unless it ends in "/", an empty text
// means the current directory); the sink is emptied, and the lines of the entries found (the first
// 31,999 of them: the last ones in the search's order, which are the first of the list) are added
// in the reverse of the search's order, so the last name in ascending order tops the list; when
// entries were left out, one more line (NotListedText, with an empty exact name) says how many;
// then the sink is told that the list is complete. A folder that is missing
// or cannot be read gives an empty list, without a message.
// `storageFolder` is the text of the settings record's folder; it ends at its first zero unit,
// if any.
void RefreshRecordingList(int& listDirty, std::u16string_view storageFolder, ListSink& sink);

// The two halves of a rebuild, so that the search can run away from the window thread.
// SearchRecordings: the search of a rebuild for `storageFolder` (as above; a folder that is
// missing or cannot be read gives an empty listing). Touches no table: safe on any thread.
platform::DirectoryListing SearchRecordings(std::u16string_view storageFolder);
// FillRecordingList: the rest of a rebuild with what a search found: the sink is emptied, the
// tables are written and the lines handed to the sink (all at once when it takes them so, see
// ListSink::TakeLines; else one by one), then the sink is told that the list is complete.
// Window thread only.
void FillRecordingList(const platform::DirectoryListing& found, ListSink& sink);

// For play and delete: the path of the file that a selected line of the list was built from.
// `count` is the number of lines of the list, `selected` the index of the selected line (from 0
// at the top; negative for none) and `lineText` that line's whole text as the list shows it.
// The path is the folder searched by the last rebuild followed by the exact name kept for that
// row; for a recording (a 23-unit name) that name is also the first 23 units of its line.
// Returns nothing when no line is selected, or when the list and its line are not the ones the
// last rebuild made (another count, another text at that position), or when the row's name could
// not be kept; so play and delete never reach any file but that of the line. Take the path before
// asking the user anything: a rebuild may come meanwhile. Window thread only.
std::optional<std::string> PathOfSelectedLine(int count, int selected,
                                              std::u16string_view lineText);

// The line, from the top, that the last rebuild made for the file `path` (the folder it searched
// followed by an exact name it kept); -1 when it made none. Window thread only.
int LineOfListedFile(std::string_view path);

// The line below the rows that says how many entries (`count` of them) the list leaves out.
std::string NotListedText(std::size_t count);

// Whether the selected line is that line (it names no file). Window thread only.
bool IsNotListedLine(int count, int selected);

} // namespace corvane::library
