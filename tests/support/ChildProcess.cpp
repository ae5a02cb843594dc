#include "ChildProcess.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace corvane::test {

const std::vector<std::string>& DesktopSessionVariables()
{
    static const std::vector<std::string> names{"DISPLAY", "WAYLAND_DISPLAY",
                                                "DBUS_SESSION_BUS_ADDRESS"};
    return names;
}

namespace {

// The environment without the named variables, built before fork: the child may only make
// async-signal-safe calls.
std::vector<char*> EnvironmentWithout(const std::vector<std::string>& names)
{
    std::vector<char*> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool drop = false;
        for (const std::string& name : names) {
            if (std::strncmp(*entry, name.c_str(), name.size()) == 0 &&
                (*entry)[name.size()] == '=') {
                drop = true;
                break;
            }
        }
        if (!drop) {
            kept.push_back(*entry);
        }
    }
    kept.push_back(nullptr);
    return kept;
}

} // namespace

ChildProcess::~ChildProcess()
{
    if (pid_ > 0) {
        Signal(SIGKILL, std::chrono::seconds(5));
    }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        if (pid_ > 0) {
            Signal(SIGKILL, std::chrono::seconds(5));
        }
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& logPath,
                         const std::vector<std::string>& withoutVariables)
{
    if (pid_ > 0 || argv.empty()) {
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> environment = EnvironmentWithout(withoutVariables);

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls here. The program dies with the test process, so a test
        // that crashes leaves no sound server behind; its own group lets one signal reach all
        // that it starts.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        const int input = open("/dev/null", O_RDONLY);
        const int output = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (input < 0 || output < 0) {
            _exit(127);
        }
        dup2(input, 0);
        dup2(output, 1);
        dup2(output, 2);
        execvpe(args[0], args.data(), environment.data());
        _exit(127);
    }
    // Also here, so that no signal sent right after Start misses the group.
    setpgid(pid, pid);
    pid_ = pid;
    return true;
}

bool ChildProcess::HasEnded() const
{
    if (pid_ <= 0) {
        return true;
    }
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds timeout)
{
    if (pid_ <= 0) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_ || (done < 0 && errno != EINTR)) {
            pid_ = -1;
            if (done < 0) {
                return -1;
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<int> ChildProcess::Signal(int signal, std::chrono::milliseconds timeout)
{
    if (pid_ <= 0) {
        return std::nullopt;
    }
    const pid_t group = pid_;
    kill(-group, signal);
    std::optional<int> status = WaitFor(timeout);
    if (!status) {
        kill(-group, SIGKILL);
        status = WaitFor(std::chrono::seconds(10));
    }
    // What the program started and left behind goes with it. The group's id cannot be given to
    // another process while any of its members lives.
    kill(-group, SIGKILL);
    return status;
}

std::optional<int> RunProgram(const std::vector<std::string>& argv, const std::string& logPath,
                              std::chrono::milliseconds timeout,
                              const std::vector<std::string>& withoutVariables)
{
    ChildProcess child;
    if (!child.Start(argv, logPath, withoutVariables)) {
        return std::nullopt;
    }
    if (auto status = child.WaitFor(timeout)) {
        return status;
    }
    child.Signal(SIGKILL, std::chrono::seconds(5));
    return std::nullopt;
}

} // namespace corvane::test
