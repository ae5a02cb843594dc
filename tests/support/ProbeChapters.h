#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::test {

// A chapter of an MP3 file as ffprobe, a reader independent of ours, sees it.
struct ProbedChapter {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
    std::string title;
    friend bool operator==(const ProbedChapter&, const ProbedChapter&) = default;
};
void PrintTo(const ProbedChapter& chapter, std::ostream* out);

struct ProbedFile {
    bool ok = false;   // ffprobe ran and read the file
    std::string error; // what went wrong otherwise
    std::vector<ProbedChapter> chapters;
    std::string title; // the file's own title tag, if any
    double durationSeconds = 0;
};

// Runs `ffprobe -show_chapters` on `path` and reads its answer.
ProbedFile ProbeChapters(const std::string& path);

} // namespace corvane::test
