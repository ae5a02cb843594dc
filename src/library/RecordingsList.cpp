#include "RecordingsList.h"

#include "system/DirectorySearch.h"
#include "system/Text.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace corvane::library {

char16_t NameTable[kTableRows][kNameRowUnits];
char16_t SizeTable[kTableRows][kSizeRowUnits];

namespace {

// NAME_MAX bytes and the terminator; Linux names never hold a zero byte.
constexpr std::size_t kExactNameBytes = 256;

// Rows filled by the last rebuild, and the folder it searched (a prefix for the names).
int ListedRows = 0;
// Lengths of the texts of the rows (at most 199 and 19 units), so no row is scanned for its end.
std::uint8_t NameLengths[kTableRows];
std::uint8_t SizeLengths[kTableRows];
std::string ListedFolder;
// Entries found but not listed by the last rebuild (the oldest, past the table's rows); when
// there are any, one more line below the rows says how many.
std::size_t NotListed = 0;
// The exact names of the rows whose name row does not spell them byte for byte (any byte outside
// printable ASCII, or longer than a row), by row, ascending. Every other row's exact name is its
// name row, so a folder of recordings keeps nothing here.
std::vector<std::pair<int, std::string>> OtherExactNames;

bool SpelledByNameRow(std::string_view name)
{
    return name.size() < kNameRowUnits &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The exact name of a row; empty for a name too long to keep (no Linux file system makes one),
// so that its line can be shown but never reaches a file.
std::string ExactName(int row)
{
    const auto other = std::lower_bound(
        OtherExactNames.begin(), OtherExactNames.end(), row,
        [](const std::pair<int, std::string>& kept, int r) { return kept.first < r; });
    if (other != OtherExactNames.end() && other->first == row) {
        return other->second;
    }
    std::string name(NameLengths[row], '\0');
    for (std::size_t i = 0; i < name.size(); ++i) {
        name[i] = static_cast<char>(NameTable[row][i]);
    }
    return name;
}

// Keeps the exact name of a row, given in ascending order of rows.
void KeepExactName(int row, std::string_view name)
{
    if (SpelledByNameRow(name)) {
        return;
    }
    const bool fits = name.size() < kExactNameBytes && name.find('\0') == std::string_view::npos;
    OtherExactNames.emplace_back(row, fits ? std::string(name) : std::string());
}

ListLine LineOfRow(int row)
{
    ListLine line;
    line.length = FormatListLine({NameTable[row], NameLengths[row]},
                                 {SizeTable[row], SizeLengths[row]}, line.units);
    return line;
}

// Line `index` of the list from the top, as the last rebuild made it.
std::u16string LineOfList(int index)
{
    if (index >= 0 && index < ListedRows) {
        return std::u16string(LineOfRow(ListedRows - index).Text());
    }
    if (index == ListedRows && NotListed > 0) {
        return platform::Utf8ToUtf16(NotListedText(NotListed));
    }
    return {};
}

} // namespace

platform::DirectoryListing SearchRecordings(std::u16string_view storageFolder)
{
    storageFolder = storageFolder.substr(0, storageFolder.find(u'\0'));
    const std::string pattern = platform::Utf16ToUtf8(storageFolder) + "*.Mp3";
    // A folder that cannot be read lists nothing.
    platform::Result<platform::DirectoryListing> found = platform::SearchDirectory(pattern);
    return found ? std::move(found.value()) : platform::DirectoryListing{};
}

void FillRecordingList(const platform::DirectoryListing& found, ListSink& sink)
{
    sink.ResetContent();
    ListedRows = 0;
    OtherExactNames.clear();
    ListedFolder = found.folder;
    // The list shows the search's last entries first (the newest recording on top), so a folder
    // of more than the table holds keeps the last ones and leaves out the first.
    const std::vector<platform::DirectoryEntry>& entries = found.entries;
    const std::size_t limit = kMaxListedEntries;
    NotListed = entries.size() > limit ? entries.size() - limit : 0;
    int n = 0;
    for (std::size_t i = NotListed; i < entries.size(); ++i) {
        const platform::DirectoryEntry& entry = entries[i];
        ++n;
        NameLengths[n] = static_cast<std::uint8_t>(FormatNameRow(entry.name, NameTable[n]));
        SizeLengths[n] = static_cast<std::uint8_t>(FormatSizeRow(entry.size, SizeTable[n]));
        KeepExactName(n, entry.name);
    }
    ListedRows = n;

    const int lines = n + (NotListed > 0 ? 1 : 0);
    if (!sink.TakeLines(lines, &LineOfList)) {
        for (int i = n; i >= 1; --i) {
            const ListLine line = LineOfRow(i);
            sink.AddString(line.Text(), ExactName(i));
        }
        if (NotListed > 0) {
            sink.AddString(platform::Utf8ToUtf16(NotListedText(NotListed)), {});
        }
    }
    sink.FinishContent();
}

void RefreshRecordingList(int& listDirty, std::u16string_view storageFolder, ListSink& sink)
{
    if (listDirty != 1) {
        return;
    }
    listDirty = 0;
    FillRecordingList(SearchRecordings(storageFolder), sink);
}

int LineOfListedFile(std::string_view path)
{
    if (!path.starts_with(ListedFolder)) {
        return -1;
    }
    const std::string_view name = path.substr(ListedFolder.size());
    if (name.empty()) {
        return -1;
    }
    // Compared in place, row by row, so that a list of thousands is searched without copies.
    auto other = OtherExactNames.begin();
    for (int row = 1; row <= ListedRows; ++row) {
        while (other != OtherExactNames.end() && other->first < row) {
            ++other;
        }
        const bool same =
            other != OtherExactNames.end() && other->first == row
                ? other->second == name
                : NameLengths[row] == name.size() &&
                      std::equal(name.begin(), name.end(), NameTable[row], [](char c, char16_t u) {
                          return static_cast<char16_t>(static_cast<unsigned char>(c)) == u;
                      });
        if (same) {
            return ListedRows - row;
        }
    }
    return -1;
}

std::string NotListedText(std::size_t count)
{
    return "(" + std::to_string(count) +
           (count == 1 ? " older recording is" : " older recordings are") +
           " not listed: the list holds the newest " + std::to_string(kMaxListedEntries) +
           ". Move older recordings to another folder to see them.)";
}

bool IsNotListedLine(int count, int selected)
{
    return NotListed > 0 && count == ListedRows + 1 && selected == ListedRows;
}

std::optional<std::string> PathOfSelectedLine(int count, int selected, std::u16string_view lineText)
{
    const int lines = ListedRows + (NotListed > 0 ? 1 : 0);
    if (selected < 0 || selected >= count || count != lines || selected >= ListedRows) {
        return std::nullopt;
    }
    const int row = ListedRows - selected;
    const std::string name = ExactName(row);
    if (name.empty() || LineOfRow(row).Text() != lineText) {
        return std::nullopt;
    }
    return ListedFolder + name;
}

} // namespace corvane::library
