#pragma once

#include "Platform/PrivateFiles.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <expected>
#include <functional>

// Changes a store keeps in memory after a failed write (a full disk, a folder taken away) are
// written again on a timer while any store still holds one, and one last time when the
// application quits. What still cannot be written then is said in the system log: nobody is left
// to see it otherwise. Main thread only.
class PendingWriteRetry : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds defaultInterval{10};

    explicit PendingWriteRetry(std::chrono::milliseconds interval = defaultInterval,
                               QObject *parent = nullptr);

    // A store with hasPendingPersistence(), retryPendingWrite() and persistenceStateChanged();
    // one that is gone has nothing pending.
    template<typename Store>
    void watch(Store *store)
    {
        const QPointer<Store> watched(store);
        m_stores.append(Watched{[watched] { return watched && watched->hasPendingPersistence(); },
                                [watched]() -> std::expected<void, PrivateFiles::WriteError> {
                                    if (!watched)
                                        return {};
                                    return watched->retryPendingWrite();
                                }});
        connect(store, &Store::persistenceStateChanged, this, &PendingWriteRetry::schedule);
        schedule();
    }

    bool isScheduled() const { return m_timer.isActive(); }
    // Tries every pending write once more now; returns the descriptions of those that still
    // failed, each also written to the system log. Called at quit.
    QStringList finish();

Q_SIGNALS:
    // One round of the timer tried the pending writes; tests wait on it.
    void retried();

private:
    struct Watched
    {
        std::function<bool()> isPending;
        std::function<std::expected<void, PrivateFiles::WriteError>()> retry;
    };

    void schedule();
    void retryOnce();
    QList<PrivateFiles::WriteError> retryAll();

    QList<Watched> m_stores;
    QTimer m_timer;
    bool m_isFinished = false;
};
