/*
 * Lets a coroutine await a QProcess's start. While the process is still starting, its started,
 * errorOccurred and destroyed signals feed a shared Outcome. The first of them to fire settles it
 * and resumes the waiting coroutine through the event loop, after which the connections are
 * dropped.
 */
#include "ProcessStartup.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>

#include <coroutine>
#include <memory>
#include <optional>

namespace {

// Shared by the coroutine and the signal handlers, so it lives as long as any of them still holds
// it.
struct Outcome
{
    std::optional<std::expected<void, QString>> value;
    std::coroutine_handle<> waiter;

    void settle(std::expected<void, QString> result)
    {
        // Only the first outcome counts: a failure to start followed by the process's deletion
        // still reports the failure.
        if (value)
            return;
        value = std::move(result);
        // Resumed from the event loop, not from inside the process's own signal: the caller may
        // delete the process as soon as it resumes.
        if (const std::coroutine_handle<> handle = std::exchange(waiter, {})) {
            QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [handle] { handle.resume(); },
                    Qt::QueuedConnection);
        }
    }
};

struct OutcomeAwaiter
{
    std::shared_ptr<Outcome> outcome;
    // When the outcome was settled before the await, the coroutine goes on without suspending;
    // settle found no waiter then and resumed nothing.
    bool await_ready() const noexcept { return outcome->value.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) noexcept { outcome->waiter = handle; }
    void await_resume() const noexcept { }
};

QList<QMetaObject::Connection> watch(QProcess *process, const std::shared_ptr<Outcome> &outcome)
{
    // A process deleted while starting settles nothing by itself, so its destruction is watched
    // too.
    const QPointer<QProcess> watched(process);
    return {
            QObject::connect(
                    process, &QProcess::started, process, [outcome] { outcome->settle({}); }),
            QObject::connect(process,
                             &QProcess::errorOccurred,
                             process,
                             [outcome, watched](QProcess::ProcessError error) {
                                 // Only a failure to start settles the outcome; other error kinds
                                 // are left for the process's own users.
                                 if (error == QProcess::FailedToStart)
                                     outcome->settle(std::unexpected(
                                             watched ? watched->errorString() : QString()));
                             }),
            QObject::connect(process,
                             &QObject::destroyed,
                             [outcome] {
                                 outcome->settle(std::unexpected(QStringLiteral(
                                         "The process was discarded while it started.")));
                             }),
    };
}

} // namespace

namespace ProcessStartup {

QCoro::Task<std::expected<void, QString>> waitUntilStarted(QProcess *process)
{
    if (process->state() == QProcess::Running)
        co_return {};
    // NotRunning here means start() failed at once, was never called, or the process already
    // ended; the process's error string is the reason.
    if (process->state() == QProcess::NotRunning)
        co_return std::unexpected(process->errorString());

    const auto outcome = std::make_shared<Outcome>();
    const QList<QMetaObject::Connection> connections = watch(process, outcome);
    // Named: g++ 12 destroys a temporary awaiter of a co_await expression twice.
    OutcomeAwaiter awaiter{outcome};
    co_await awaiter;
    std::expected<void, QString> result = std::move(*outcome->value);
    // Dropped once settled, so signals the process emits later, its deletion included, no longer
    // touch the outcome.
    for (const QMetaObject::Connection &connection : connections)
        QObject::disconnect(connection);
    co_return result;
}

} // namespace ProcessStartup
