#include "DirectorySearch.h"

#include "system/NameOrder.h"

#include <algorithm>
#include <tuple>

namespace corvane::platform {

namespace {

// Index just past the character that starts at i: a lead byte and its continuation bytes.
std::size_t NextCharacter(std::string_view text, std::size_t i)
{
    ++i;
    for (int k = 0;
         k < 3 && i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; ++k) {
        ++i;
    }
    return i;
}

} // namespace

bool MatchesNamePattern(std::string_view name, std::string_view pattern)
{
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n = NextCharacter(name, n);
        } else if (p < pattern.size() && FoldNameCase(pattern[p]) == FoldNameCase(name[n])) {
            ++p;
            ++n;
        } else if (starPattern != std::string_view::npos) {
            // Let the last "*" take one more character and try the rest again.
            p = starPattern + 1;
            starName = NextCharacter(name, starName);
            n = starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool NameLess(std::string_view a, std::string_view b)
{
    // Names of one folder mostly share long prefixes (recordings differ in their last digits), so
    // skip equal bytes quickly and fold only where the bytes differ.
    auto x = a.begin();
    auto y = b.begin();
    for (;;) {
        std::tie(x, y) = std::mismatch(x, a.end(), y, b.end());
        if (x == a.end() || y == b.end()) {
            break;
        }
        const unsigned char foldedX = FoldNameCase(*x);
        const unsigned char foldedY = FoldNameCase(*y);
        if (foldedX != foldedY) {
            return foldedX < foldedY;
        }
        ++x;
        ++y;
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

} // namespace corvane::platform
