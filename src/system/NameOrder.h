#pragma once

namespace corvane::platform {

// A byte of a name as the directory search compares it: ASCII letters folded to upper case,
// every other byte (the bytes of UTF-8 sequences too) unchanged.
inline unsigned char FoldNameCase(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - ('a' - 'A')) : byte;
}

} // namespace corvane::platform
