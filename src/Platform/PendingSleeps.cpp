#include "PendingSleeps.h"

#include <QList>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace PendingSleeps {

namespace {

struct ThreadSleeps
{
    QList<QTimer *> timers;
    bool waking = false;
};

ThreadSleeps &threadSleeps()
{
    static thread_local ThreadSleeps sleeps;
    return sleeps;
}

// Keeps a sleep's timer listed for exactly as long as its frame holds it, however the frame ends.
class Listed
{
public:
    explicit Listed(QTimer *timer)
        : m_timer(timer)
    {
        threadSleeps().timers.append(m_timer);
    }
    ~Listed() { threadSleeps().timers.removeOne(m_timer); }
    Listed(const Listed &) = delete;
    Listed &operator=(const Listed &) = delete;

private:
    QTimer *m_timer;
};

} // namespace

QCoro::Task<> sleep(std::chrono::milliseconds duration)
{
    // The fixed waits of a run last as long as asked: the default coarse timer may fire up to 5%
    // late, which the user waits for at every launch.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    const Listed listed(&timer);
    timer.start(threadSleeps().waking ? std::chrono::milliseconds(0) : duration);
    co_await timer;
}

void wakeAll()
{
    ThreadSleeps &own = threadSleeps();
    own.waking = true;
    for (QTimer *timer : std::as_const(own.timers))
        timer->start(0);
}

void stopWaking()
{
    threadSleeps().waking = false;
}

} // namespace PendingSleeps
