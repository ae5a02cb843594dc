#pragma once

#include "WavFixture.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvane::test {

// Encodes samples with libshine into an MP3 file (MPEG-1 Layer III, 128 kbit/s) at `rate`
// (32000, 44100 or 48000): mono, or stereo when `right` is given (as long as `samples`).
// False when the file could not be written.
bool WriteMp3(const std::string& path, const std::vector<std::int16_t>& samples, long rate = 44100,
              const std::vector<std::int16_t>& right = {});

// True when both hold the same number of samples and each pair differs by at most `tolerance`.
// Decoding from a seek point rounds a few samples of its first frame differently (by 1) from
// decoding straight through, so positions are compared this way.
bool SameSound(std::span<const std::int16_t> a, std::span<const std::int16_t> b, int tolerance = 2);

// Decodes a whole file with the program's decoder in one pass: the reference to compare with.
std::vector<std::int16_t> DecodeAll(const std::string& path);

} // namespace corvane::test
