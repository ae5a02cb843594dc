#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace corvane::test {

// One program that a test runs, with standard input from /dev/null and its output appended to
// a log file. The program leads a process group of its own, and every signal goes to the whole
// group, so what it starts in turn (a shell's commands, the program under `timeout`) ends with
// it. The destructor kills a group still running and waits for its leader, so a failing test
// leaves nothing behind; a test process that dies takes the leader with it (a parent-death
// signal).
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (searched in PATH); the program is killed if the calling thread ends first.
    // The variables named in `withoutVariables` are left out of its environment. False when it
    // could not be forked (a missing program ends at once with status 127).
    bool Start(const std::vector<std::string>& argv, const std::string& logPath,
               const std::vector<std::string>& withoutVariables = {});

    bool IsStarted() const { return pid_ > 0; }
    // True once the program has ended; it is not reaped, so WaitFor still gives its status.
    bool HasEnded() const;
    pid_t Pid() const { return pid_; }

    // Waits at most `timeout` for the program to end; its exit status (128 + signal number when
    // a signal ended it), or nothing when it is still running.
    std::optional<int> WaitFor(std::chrono::milliseconds timeout);

    // Sends `signal` to the group and waits (bounded) for the leader's end; kills the group when
    // it does not end in time. The rest of the group is killed once the leader has ended.
    std::optional<int> Signal(int signal, std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
};

// Runs a program to its end, at most `timeout`; its exit status, or nothing when it could not
// be started or did not end in time (then it is killed). What it left running in its group is
// killed either way.
std::optional<int> RunProgram(const std::vector<std::string>& argv, const std::string& logPath,
                              std::chrono::milliseconds timeout,
                              const std::vector<std::string>& withoutVariables = {});

// The variables through which a program finds the user's desktop session: its display and its
// session bus. Left out of the environment of every program that must stay private to a test.
const std::vector<std::string>& DesktopSessionVariables();

} // namespace corvane::test
