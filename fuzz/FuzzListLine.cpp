// Builds the list line of arbitrary name bytes and sizes: nothing may be written past a row, the
// line is terminated, and its size text is the size's own digits.
#include "library/ListLine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t fileSize = 0;
    if (size >= 8) {
        std::memcpy(&fileSize, data, 8);
        data += 8;
        size -= 8;
    }
    const std::string_view name(reinterpret_cast<const char*>(data), size);
    const corvane::library::ListLine line = corvane::library::BuildListLine(name, fileSize);
    if (line.length >= corvane::library::kLineUnits || line.units[line.length] != u'\0') {
        std::fprintf(stderr, "line not terminated within its row\n");
        std::abort();
    }
    const std::u16string_view text = line.Text();
    const std::size_t dash = text.rfind(u" - ");
    if (dash == std::u16string_view::npos) {
        std::fprintf(stderr, "line without its separator\n");
        std::abort();
    }
    std::string digits;
    for (char16_t unit : text.substr(dash + 3)) {
        if (unit != u' ') {
            digits.push_back(static_cast<char>(unit));
        }
    }
    const std::string expected =
        fileSize > 9999999999999999999ULL ? std::string(19, '9') : std::to_string(fileSize);
    if (digits != expected) {
        std::fprintf(stderr, "size text %s for size %s\n", digits.c_str(), expected.c_str());
        std::abort();
    }
    return 0;
}
