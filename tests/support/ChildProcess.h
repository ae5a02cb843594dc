#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::test {

// One program that a test runs, with standard input from /dev/null and its output appended to
// a log file. The destructor kills a program still running and waits for it, so a failing test
// leaves nothing behind.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (searched in PATH); the program is killed if the calling thread ends first.
    // False when it could not be forked (a missing program ends at once with status 127).
    bool Start(const std::vector<std::string>& argv, const std::string& logPath);

    bool IsStarted() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // Waits at most `timeout` for the program to end; its exit status (128 + signal number when
    // a signal ended it), or nothing when it is still running.
    std::optional<int> WaitFor(std::chrono::milliseconds timeout);

    // Sends `signal` and waits (bounded) for the end; kills it when it does not end in time.
    std::optional<int> Signal(int signal, std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
};

// Runs a program to its end, at most `timeout`; its exit status, or nothing when it could not
// be started or did not end in time (then it is killed).
std::optional<int> RunProgram(const std::vector<std::string>& argv, const std::string& logPath,
                              std::chrono::milliseconds timeout);

} // namespace corvane::test
