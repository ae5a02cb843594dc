#pragma once

#include "system/SystemTime.h"

#include <string>
#include <string_view>

namespace corvane::conversion {

// The full path of the MP3 file of a recording stopped at `localTime`: the storage folder, the
// separator ("/"; on Windows "\\"), and "YYYY-MM-DD HH.MM.SS.mp3" (format "%s/%d-%.2d-%.2d %.2d.%.2d.%.2d.mp3"). The folder is
// taken as it stands, so a folder ending in "/" gives two separators in a row, which the file
// system reads as one. For the years 1000..9999 the name behind the separator is exactly 23
// characters long. A time that the variant date cannot hold (outside the years 100..9999, a
// field out of range) or that does not come back unchanged gives "-1--01--01 -01.-01.-01.mp3".
// Reports nothing; pure, safe on any thread.
std::u16string MakeRecordingName(const platform::SystemTime& localTime,
                                 std::u16string_view storageFolder);

// The same path with the folder and the result in UTF-8, for callers that hold paths as bytes.
std::string MakeRecordingNameUtf8(const platform::SystemTime& localTime,
                                  std::string_view storageFolder);

} // namespace corvane::conversion
