/*
 * Drives retries with one single-shot timer: watch and each persistenceStateChanged call schedule,
 * which starts the timer only while some store is pending, and each round schedules again
 * afterwards. finish sets m_isFinished, which keeps schedule from ever starting the timer again,
 * then makes one last round and logs what still fails.
 */
#include "PendingWriteRetry.h"

#include "Platform/SystemLog.h"

PendingWriteRetry::PendingWriteRetry(std::chrono::milliseconds interval, QObject *parent)
    : QObject(parent)
{
    // Single shot, so another round runs only when schedule finds a pending store.
    m_timer.setSingleShot(true);
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &PendingWriteRetry::retryOnce);
}

void PendingWriteRetry::schedule()
{
    // An active timer already covers every store, so a second request changes nothing.
    if (m_isFinished || m_timer.isActive())
        return;
    for (const Watched &store : std::as_const(m_stores)) {
        if (store.isPending()) {
            m_timer.start();
            return;
        }
    }
}

QList<PrivateFiles::WriteError> PendingWriteRetry::retryAll()
{
    QList<PrivateFiles::WriteError> failures;
    for (const Watched &store : std::as_const(m_stores)) {
        if (!store.isPending())
            continue;
        if (auto written = store.retry(); !written)
            failures.append(written.error());
    }
    return failures;
}

void PendingWriteRetry::retryOnce()
{
    (void)retryAll();
    // A store still failing asked for nothing new while the timer ran: look again.
    schedule();
    Q_EMIT retried();
}

QStringList PendingWriteRetry::finish()
{
    m_isFinished = true;
    m_timer.stop();
    QStringList descriptions;
    for (const PrivateFiles::WriteError &failure : retryAll()) {
        descriptions.append(failure.description());
        SystemLog::write(QStringLiteral("Quillstem quit with changes it could not save. ")
                         + failure.description());
    }
    return descriptions;
}
