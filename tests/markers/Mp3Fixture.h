#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::test {

// Writes `samples` (mono, 44,100 Hz) as an MP3 file the way the program saves a recording: a WAV
// file converted by the program's own converter at `kbps`. False when either cannot be written.
bool WriteRecordingMp3(const std::string& mp3Path, const std::vector<std::int16_t>& samples,
                       int kbps = 128);

// The same sound encoded by another encoder (LAME, through ffmpeg), whose frames borrow bytes
// from the frames before them (a bit reservoir) and which starts with an Info frame.
bool WriteForeignMp3(const std::string& mp3Path, const std::vector<std::int16_t>& samples);

// Samples of a 1 kHz tone for `toneSeconds` at `amplitude` (of full scale), then silence up to
// `totalSeconds`, at 44,100 Hz.
std::vector<std::int16_t> ToneThenSilence(double toneSeconds, double totalSeconds,
                                          double amplitude);

} // namespace corvane::test
