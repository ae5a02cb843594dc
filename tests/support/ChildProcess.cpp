#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace corvane::test {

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

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& logPath)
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

    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls here. The program dies with the test process, so a test
        // that crashes leaves no sound server behind.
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
        execvp(args[0], args.data());
        _exit(127);
    }
    pid_ = pid;
    return true;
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
    kill(pid_, signal);
    if (auto status = WaitFor(timeout)) {
        return status;
    }
    kill(pid_, SIGKILL);
    return WaitFor(std::chrono::seconds(10));
}

std::optional<int> RunProgram(const std::vector<std::string>& argv, const std::string& logPath,
                              std::chrono::milliseconds timeout)
{
    ChildProcess child;
    if (!child.Start(argv, logPath)) {
        return std::nullopt;
    }
    if (auto status = child.WaitFor(timeout)) {
        return status;
    }
    child.Signal(SIGKILL, std::chrono::seconds(5));
    return std::nullopt;
}

} // namespace corvane::test
