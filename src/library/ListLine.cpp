#include "ListLine.h"

#include "system/Text.h"

#include <algorithm>

namespace corvane::library {

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kEllipsis = 0x2026;
constexpr std::u16string_view kSeparator = u" - ";

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

// Length of at most `limit` units of text that does not end inside a surrogate pair.
std::size_t CutLength(std::u16string_view text, std::size_t limit)
{
    if (text.size() <= limit) {
        return text.size();
    }
    return (limit > 0 && IsHighSurrogate(text[limit - 1])) ? limit - 1 : limit;
}

// Each UTF-8 sequence gives at least one unit and takes at most four bytes, so the first 199
// units of a name never depend on anything past this many bytes of it.
constexpr std::size_t kNameBytesNeeded = 4 * kNameRowUnits + 4;

char16_t Shown(char16_t unit)
{
    return (unit < 0x20 || unit == 0x7F) ? kReplacement : unit;
}

} // namespace

std::size_t FormatNameRow(std::string_view exactName, std::span<char16_t, kNameRowUnits> row)
{
    // Most names are plain ASCII (every recording's is): one unit per byte, nothing to decode.
    const std::size_t asciiLength = std::min(exactName.size(), kNameRowUnits - 1);
    if (std::all_of(exactName.begin(), exactName.begin() + asciiLength,
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::transform(exactName.begin(), exactName.begin() + asciiLength, row.begin(),
                       [](char c) { return Shown(static_cast<char16_t>(c)); });
        row[asciiLength] = 0;
        return asciiLength;
    }
    const std::u16string text =
        platform::Utf8ToUtf16(exactName.substr(0, std::min(exactName.size(), kNameBytesNeeded)));
    const std::size_t length = CutLength(text, kNameRowUnits - 1);
    for (std::size_t i = 0; i < length; ++i) {
        row[i] = Shown(text[i]);
    }
    row[length] = 0;
    return length;
}

std::size_t FormatSizeRow(std::uint64_t size, std::span<char16_t, kSizeRowUnits> row)
{
    constexpr std::size_t kDigits = kSizeRowUnits - 1;
    constexpr std::uint64_t kLargest = 9'999'999'999'999'999'999u;
    size = std::min(size, kLargest);
    char16_t digits[kDigits];
    std::size_t count = 0;
    do {
        digits[kDigits - 1 - count] = static_cast<char16_t>(u'0' + size % 10);
        size /= 10;
        ++count;
    } while (size != 0);
    std::copy(digits + (kDigits - count), digits + kDigits, row.begin());
    row[count] = 0;
    return count;
}

std::size_t FormatListLine(std::u16string_view name, std::u16string_view sizeText,
                           std::span<char16_t, kLineUnits> line)
{
    constexpr std::size_t kLimit = kLineUnits - 1;
    // A size row holds at most 19 units; anything longer is not a size text and is cut to that.
    sizeText = sizeText.substr(0, CutLength(sizeText, kSizeRowUnits - 1));
    const std::size_t padding =
        sizeText.size() < kSizeFieldUnits ? kSizeFieldUnits - sizeText.size() : 0;
    const std::size_t tail = kSeparator.size() + padding + sizeText.size();

    std::size_t nameLength = name.size();
    bool cut = false;
    if (nameLength + tail > kLimit) {
        nameLength = CutLength(name, kLimit - tail - 1);
        cut = true;
    }
    char16_t* out = line.data();
    out = std::copy_n(name.data(), nameLength, out);
    if (cut) {
        *out++ = kEllipsis;
    }
    out = std::copy(kSeparator.begin(), kSeparator.end(), out);
    out = std::fill_n(out, padding, u' ');
    out = std::copy(sizeText.begin(), sizeText.end(), out);
    *out = 0;
    return static_cast<std::size_t>(out - line.data());
}

ListLine BuildListLine(std::string_view exactName, std::uint64_t size)
{
    std::array<char16_t, kNameRowUnits> name{};
    std::array<char16_t, kSizeRowUnits> sizeText{};
    const std::size_t nameLength = FormatNameRow(exactName, name);
    const std::size_t sizeLength = FormatSizeRow(size, sizeText);
    ListLine line;
    line.length =
        FormatListLine({name.data(), nameLength}, {sizeText.data(), sizeLength}, line.units);
    return line;
}

std::u16string SizeForPeople(std::uint64_t bytes)
{
    constexpr std::uint64_t kKilo = 1024;
    constexpr std::uint64_t kMega = kKilo * kKilo;
    std::string text;
    if (bytes < kMega) {
        text = std::to_string(bytes / kKilo + (bytes % kKilo != 0 ? 1 : 0)) + " KB";
    } else if (bytes < 10 * kMega) {
        const std::uint64_t tenths = (bytes * 10 + kMega / 2) / kMega;
        text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
    } else {
        text = std::to_string((bytes + kMega / 2) / kMega) + " MB";
    }
    return std::u16string(text.begin(), text.end());
}

} // namespace corvane::library
