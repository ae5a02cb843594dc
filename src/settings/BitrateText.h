#pragma once

#include <cstdint>
#include <string_view>

namespace corvane::settings {

// The bitrate the Options dialog stores for the text of its bitrate field, read the way the
// C runtime's _wtol reads a number: white space (space, tab, line feed, vertical tab, form feed,
// carriage return) is skipped, one optional "+" or "-" is taken, then ASCII decimal digits up to
// the first other unit. A text that does not begin with a number gives 0. A number beyond the
// signed 32-bit range gives the nearest end of that range. Nothing else is judged: any value may
// come back, and the conversion decides what it can encode.
std::int32_t BitrateFromText(std::u16string_view text);

} // namespace corvane::settings
