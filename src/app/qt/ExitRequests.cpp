#include "app/qt/ExitRequests.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace corvane::app {
namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

// Shared with the signal handler, so plain values only.
std::atomic<int> SignalsReceived{0};
int PipeRead = -1;
int PipeWrite = -1;
std::array<struct sigaction, kSignals.size()> PreviousActions{};

static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");

void OnSignal(int signal)
{
    const int savedErrno = errno;
    if (SignalsReceived.fetch_add(1) == 0) {
        const char byte = 1;
        // The pipe is non-blocking; one byte is all the window thread needs.
        [[maybe_unused]] const ssize_t written = ::write(PipeWrite, &byte, 1);
    } else {
        // Again before the program has ended: end it now. The signal is blocked while its
        // handler runs, so the default action takes it as soon as the handler returns.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    errno = savedErrno;
}

} // namespace

ExitRequests::ExitRequests(std::function<void()> finishWork) : finishWork_(std::move(finishWork))
{
    SignalsReceived = 0;
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        PipeRead = fds[0];
        PipeWrite = fds[1];
        notifier_ = new QSocketNotifier(PipeRead, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { OnSignalled(); });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kSignals.size(); ++i) {
            ::sigaction(kSignals[i], &action, &PreviousActions[i]);
        }
    }
    // Without a pipe the signals keep their default action: the program ends at once, and the
    // recovery at the next start keeps the recording.

    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Saving is what the session asks for; the program stays up if the logout is cancelled.
        connect(
            gui, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { finishWork_(); }, Qt::DirectConnection);
    }
    if (QCoreApplication::instance() != nullptr) {
        connect(
            QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            [this] { finishWork_(); }, Qt::DirectConnection);
    }
}

ExitRequests::~ExitRequests()
{
    if (notifier_ == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &PreviousActions[i], nullptr);
    }
    delete notifier_;
    ::close(PipeRead);
    ::close(PipeWrite);
    PipeRead = -1;
    PipeWrite = -1;
}

void ExitRequests::OnSignalled()
{
    char bytes[16];
    while (::read(PipeRead, bytes, sizeof bytes) > 0) {
    }
    if (ending_) {
        return;
    }
    ending_ = true;
    finishWork_();
    QCoreApplication::exit(0);
}

} // namespace corvane::app
