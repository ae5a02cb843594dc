#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::test {

struct DecodedMp3 {
    bool ok = false;   // decoded to the end without an error or a loss of sync
    std::string error; // libmpg123's message when not ok
    long sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples; // 16-bit, interleaved when there are two channels
};

// Decodes a whole MP3 file with libmpg123, which is told not to resynchronise: a stream that
// loses sync fails instead of skipping ahead. Safe to call from several tests in a row.
DecodedMp3 DecodeMp3File(const std::string& path);

} // namespace corvane::test
