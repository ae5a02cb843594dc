#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvane::library {

// Widths of the rows of the list's tables and of one list line, in UTF-16 units, each with its
// terminating zero.
inline constexpr std::size_t kNameRowUnits = 200;
inline constexpr std::size_t kSizeRowUnits = 20;
inline constexpr std::size_t kLineUnits = 200;
// The field that the size text is right-aligned in.
inline constexpr std::size_t kSizeFieldUnits = 10;

// The pieces of a list line: "<name> - <size>", the size right-aligned in 10 units. Every
// function here is pure and total: any bytes and any length are accepted, nothing is ever written
// past the given row, and the text written is always zero-terminated. Safe on any thread.

// Writes the name as the list shows it into a name row and returns its length (at most 199):
// the name decoded from UTF-8, each invalid sequence and each control character (which could
// never be shown on one line) as U+FFFD, cut after 199 units without splitting a surrogate pair.
std::size_t FormatNameRow(std::string_view exactName, std::span<char16_t, kNameRowUnits> row);

// Writes the size text (unsigned decimal, digits only, "0" for 0) into a size row and returns its
// length. A size of more than 19 digits (beyond what a Linux file can have) is shown as 19 nines.
std::size_t FormatSizeRow(std::uint64_t size, std::span<char16_t, kSizeRowUnits> row);

// Writes the line "%s - %10s" of a name text and a size text into a line and returns its length.
// Size texts longer than 10 units are not cut (a text past the 19 units of a size row is). A line
// that would exceed 199 units keeps its " - " and size, and the name is cut to fit and ends in "…"
// (U+2026).
std::size_t FormatListLine(std::u16string_view name, std::u16string_view sizeText,
                           std::span<char16_t, kLineUnits> line);

// A file's size for people: whole kilobytes (of 1,024 bytes) below a megabyte, rounded up so
// that a small file never reads "0 KB" ("0 KB" only for an empty one); from a megabyte on,
// megabytes with one decimal below 10 MB ("1.4 MB"), whole ones above ("12 MB"), rounded.
std::u16string SizeForPeople(std::uint64_t bytes);

// One list line, built by the steps above from an entry's exact name and size.
struct ListLine {
    std::array<char16_t, kLineUnits> units{};
    std::size_t length = 0;

    std::u16string_view Text() const { return {units.data(), length}; }
};

ListLine BuildListLine(std::string_view exactName, std::uint64_t size);

} // namespace corvane::library
