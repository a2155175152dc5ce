#include "QuillstemConnectionWatcher.h"

#include <QPointer>
#include <QSocketNotifier>

#include <array>
#include <utility>

#include <sys/epoll.h>
#include <unistd.h>

namespace {

// Connections served in one go before the event loop gets its turn again.
constexpr int readyBatch = 32;

} // namespace

QuillstemConnectionWatcher::QuillstemConnectionWatcher(Ready ready, QObject *parent)
    : QObject(parent)
    , m_ready(std::move(ready))
    , m_set(::epoll_create1(EPOLL_CLOEXEC))
{
    if (m_set < 0)
        return; // every watch is refused, and its connection let go
    m_notifier = new QSocketNotifier(m_set, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuillstemConnectionWatcher::serveReady);
}

QuillstemConnectionWatcher::~QuillstemConnectionWatcher()
{
    if (m_notifier)
        m_notifier->setEnabled(false); // off before its descriptor is closed
    if (m_set >= 0)
        ::close(m_set);
}

bool QuillstemConnectionWatcher::watch(int descriptor, quint64 key, Readiness readiness, bool known)
{
    if (m_set < 0)
        return false;
    // One shot: a connection is looked at again only when the server asks, so one that is with
    // the handler is never reported, however much its peer sends meanwhile.
    // The system always reports a hang-up and an error: watching for nothing else is how a
    // connection with the handler learns that its client has gone, without its bytes waking us.
    epoll_event event{};
    event.events = EPOLLONESHOT;
    if (readiness == Readiness::readable)
        event.events |= EPOLLIN;
    else if (readiness == Readiness::writable)
        event.events |= EPOLLOUT;
    event.data.u64 = key;
    return ::epoll_ctl(m_set, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, descriptor, &event) == 0;
}

void QuillstemConnectionWatcher::serveReady()
{
    std::array<epoll_event, readyBatch> events{};
    const int count = ::epoll_wait(m_set, events.data(), readyBatch, 0);
    // A connection served here may run a handler that stops, or destroys, the server.
    const QPointer<QuillstemConnectionWatcher> alive(this);
    for (int index = 0; index < count && alive; ++index)
        m_ready(events[index].data.u64);
}
