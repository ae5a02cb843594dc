#include "ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <utility>

extern char** environ;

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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        return false;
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
