#pragma once

#include <string>

namespace corvane::app {

// What the program had to tell the user while nobody could answer a box (it was being ended by a
// signal or by the end of the desktop session): each message goes to the standard error at once,
// and is kept in a file of the settings folder until the next start shows it. Window thread.
class UnshownMessages {
public:
    // `path`: the file that keeps the messages (UTF-8).
    explicit UnshownMessages(std::string path) : path_(std::move(path)) {}

    // Writes `text` to the standard error and adds it to the file. Never waits for the user.
    void Add(const std::string& text);
    // The messages kept, oldest first, as one text; the file is removed. Empty when there are
    // none (or the file cannot be read).
    std::string Take();

private:
    std::string path_;
};

} // namespace corvane::app
