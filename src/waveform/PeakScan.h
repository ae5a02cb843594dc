#pragma once

#include "system/Result.h"
#include "waveform/PeakProfile.h"

#include <cstddef>
#include <span>
#include <string>

namespace corvane::waveform {

// Decodes an MP3 file with libmpg123 and makes its PeakProfile. A file whose frames are all
// independent Layer III frames (ours: the encoder keeps no bit reservoir) is decoded in pieces
// on up to `threads` threads, each piece starting a few frames early so that the decoder holds
// what a decoding from the start would hold; the result is the same, sample for sample, as one
// decoding from the start. Other files are decoded from start to end on the calling thread.
// InvalidData when the file holds no MP3 sound. Blocks the calling thread (never the window thread)
// until done; any number of calls may run at once.
platform::Result<PeakProfile> ComputePeaks(std::span<const std::byte> file, unsigned threads);

// The same for the file at `path` (UTF-8), read whole first.
platform::Result<PeakProfile> ComputePeaks(const std::string& path, unsigned threads);

} // namespace corvane::waveform
