#include "RecordingsList.h"

#include "system/DirectorySearch.h"
#include "system/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace corvane::library {

char16_t NameTable[kTableRows][kNameRowUnits];
char16_t SizeTable[kTableRows][kSizeRowUnits];

namespace {

// NAME_MAX bytes and the terminator; Linux names never hold a zero byte.
constexpr std::size_t kExactNameBytes = 256;

char ExactNameTable[kTableRows][kExactNameBytes];
// Rows filled by the last rebuild, and the folder it searched (a prefix for the names).
int ListedRows = 0;
// Lengths of the texts of the rows (at most 199 and 19 units), so no row is scanned for its end.
std::uint8_t NameLengths[kTableRows];
std::uint8_t SizeLengths[kTableRows];
std::string ListedFolder;

std::string_view ExactName(int row)
{
    return {ExactNameTable[row], ::strnlen(ExactNameTable[row], kExactNameBytes - 1)};
}

// Keeps the exact name of a row; a name too long to keep (no Linux file system makes one) is kept
// empty, so that its line can be shown but never reaches a file.
void KeepExactName(int row, std::string_view name)
{
    const bool fits = name.size() < kExactNameBytes && name.find('\0') == std::string_view::npos;
    const std::size_t length = fits ? name.size() : 0;
    std::memcpy(ExactNameTable[row], name.data(), length);
    ExactNameTable[row][length] = '\0';
}

ListLine LineOfRow(int row)
{
    ListLine line;
    line.length = FormatListLine({NameTable[row], NameLengths[row]},
                                 {SizeTable[row], SizeLengths[row]}, line.units);
    return line;
}

} // namespace

void RefreshRecordingList(int& listDirty, std::u16string_view storageFolder, ListSink& sink)
{
    if (listDirty != 1) {
        return;
    }
    listDirty = 0;

    storageFolder = storageFolder.substr(0, storageFolder.find(u'\0'));
    const std::string pattern = platform::Utf16ToUtf8(storageFolder) + "*.Mp3";
    sink.ResetContent();
    ListedRows = 0;

    // A folder that cannot be read lists nothing.
    platform::Result<platform::DirectoryListing> found = platform::SearchDirectory(pattern);
    if (!found) {
        found = platform::DirectoryListing{};
    }
    ListedFolder = std::move(found.value().folder);
    int n = 0;
    for (const platform::DirectoryEntry& entry : found.value().entries) {
        if (n == kMaxListedEntries) {
            break;
        }
        ++n;
        NameLengths[n] = static_cast<std::uint8_t>(FormatNameRow(entry.name, NameTable[n]));
        SizeLengths[n] = static_cast<std::uint8_t>(FormatSizeRow(entry.size, SizeTable[n]));
        KeepExactName(n, entry.name);
    }
    ListedRows = n;

    for (int i = n; i >= 1; --i) {
        const ListLine line = LineOfRow(i);
        sink.AddString(line.Text(), ExactName(i));
    }
    sink.FinishContent();
}

std::optional<std::string> PathOfSelectedLine(int count, int selected, std::u16string_view lineText)
{
    if (selected < 0 || selected >= count || count != ListedRows) {
        return std::nullopt;
    }
    const int row = ListedRows - selected;
    const std::string_view name = ExactName(row);
    if (name.empty() || LineOfRow(row).Text() != lineText) {
        return std::nullopt;
    }
    return ListedFolder + std::string(name);
}

} // namespace corvane::library
