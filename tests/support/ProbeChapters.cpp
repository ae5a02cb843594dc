#include "ProbeChapters.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace corvane::test {

namespace {

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string Run(const std::string& command, int& status)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, read);
    }
    status = ::pclose(pipe);
    return output;
}

std::int64_t Milliseconds(const std::string& seconds)
{
    return std::llround(std::stod(seconds) * 1000.0);
}

} // namespace

void PrintTo(const ProbedChapter& chapter, std::ostream* out)
{
    *out << "{" << chapter.startMs << ", " << chapter.endMs << ", \"" << chapter.title << "\"}";
}

ProbedFile ProbeChapters(const std::string& path)
{
    ProbedFile probed;
    int status = 0;
    // Sections in a fixed order: "CHAPTER,start,end,title" lines, then "FORMAT,duration,title".
    const std::string output =
        Run(std::string(CORVANE_FFPROBE_PATH) +
                " -v error -show_entries chapter=start_time,end_time:chapter_tags=title"
                ":format=duration:format_tags=title -of csv=nk=1 " +
                Quoted(path) + " 2>&1",
            status);
    if (status != 0) {
        probed.error = "ffprobe failed: " + output;
        return probed;
    }
    std::istringstream lines(output);
    std::string line;
    try {
        while (std::getline(lines, line)) {
            std::vector<std::string> fields;
            std::istringstream parts(line);
            std::string field;
            while (std::getline(parts, field, ',')) {
                fields.push_back(field);
            }
            if (fields.size() >= 3 && fields[0] == "chapter") {
                probed.chapters.push_back({Milliseconds(fields[1]), Milliseconds(fields[2]),
                                           fields.size() > 3 ? fields[3] : std::string()});
            } else if (fields.size() >= 2 && fields[0] == "format") {
                probed.durationSeconds = std::stod(fields[1]);
                probed.title = fields.size() > 2 ? fields[2] : std::string();
            }
        }
    } catch (const std::exception&) {
        probed.error = "unexpected ffprobe output: " + output;
        return probed;
    }
    probed.ok = true;
    return probed;
}

} // namespace corvane::test
