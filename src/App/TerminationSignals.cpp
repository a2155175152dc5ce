#include "TerminationSignals.h"

#include "Platform/TerminationRequest.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <utility>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int s_pipe[2] = {-1, -1};

void forwardSignal(int)
{
    // The interrupted code may be about to read errno; a full channel must neither block here
    // nor change it.
    const int interrupted = errno;
    TerminationRequest::note();
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(s_pipe[1], &byte, 1);
    errno = interrupted;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // Signals that came together are one request: a second one would cut short what the
        // first one began (a run's moment to end as stopped).
        char bytes[256];
        while (::read(s_pipe[0], bytes, sizeof bytes) > 0) { }
        Q_EMIT terminationRequested();
    });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // The terminal went away: its children no longer hear of it (they lead sessions of their
    // own), so Quillstem ends them as a quit does, rather than die and leave them running. Started
    // under nohup, Quillstem outlives its terminal as asked.
    struct sigaction hangup = {};
    if (::sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN)
        ::sigaction(SIGHUP, &action, nullptr);
    // A launcher may leave them blocked: then a SIGTERM would wait, pending, for ever.
    sigset_t termination;
    sigemptyset(&termination);
    sigaddset(&termination, SIGINT);
    sigaddset(&termination, SIGTERM);
    sigaddset(&termination, SIGHUP);
    ::pthread_sigmask(SIG_UNBLOCK, &termination, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // The handler stays: what is torn down after this object still writes records, and a signal
    // from now on is noted and nothing more, never the default action that would cut them short.
    // The channel is taken from the handler before it is closed, so that it never writes into a
    // descriptor that a later open reuses.
    const int reading = std::exchange(s_pipe[0], -1);
    const int writing = std::exchange(s_pipe[1], -1);
    if (reading >= 0) {
        ::close(reading);
        ::close(writing);
    }
}
