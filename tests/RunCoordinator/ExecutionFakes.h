#pragma once

#include "Execution/ExecutionDriver.h"
#include "Services/BuildServicing.h"
#include "Services/UserNotificationServicing.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

// A point where a fake waits until the test lets it go on. Opening resumes the waiters at once,
// in the order they came.
class Gate
{
public:
    struct Awaiter
    {
        Gate *gate;
        bool await_ready() const noexcept { return gate->m_open; }
        void await_suspend(std::coroutine_handle<> waiter) { gate->m_waiters.append(waiter); }
        void await_resume() const noexcept { }
    };

    Awaiter wait() { return Awaiter{this}; }
    bool isWaiting() const { return !m_waiters.isEmpty(); }
    void open()
    {
        m_open = true;
        const QList<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
        for (std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }
    // As a child process ends: later, from the event loop.
    void openLater()
    {
        QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this] { open(); }, Qt::QueuedConnection);
    }

private:
    bool m_open = false;
    QList<std::coroutine_handle<>> m_waiters;
};

inline BuiltProduct sampleProduct()
{
    BuiltProduct product;
    product.appURL = QUrl::fromLocalFile(
            QStringLiteral("/tmp/DerivedData/Build/Products/Debug-iphonesimulator/SampleApp.app"));
    product.bundleIdentifier = QStringLiteral("com.example.SampleApp");
    product.targetName = QStringLiteral("SampleApp");
    product.platformName = QStringLiteral("iphonesimulator");
    return product;
}

// An xcodebuild at its usual place, for results and errors made by hand.
inline Command xcodebuildCommand()
{
    Command command;
    command.executableURL = QUrl::fromLocalFile(
            QStringLiteral("/Applications/Xcode.app/Contents/Developer/usr/bin/xcodebuild"));
    return command;
}

// A build that ended with `status` after printing `output`; `streamed` when the log got it too.
inline BuildServiceError buildExit(int status, QString output, bool streamed = false)
{
    BuildServiceError error = BuildServiceError::commandFailed(CommandRunnerError::nonZeroExit(
            CommandResult{xcodebuildCommand(), status, std::move(output), {}}));
    error.streamedOutput = streamed;
    return error;
}

// Builds nothing: writes the chunks it was given and answers with `result`, at once or, with
// `holds`, once the test releases it or its stop is requested (then with the cancellation, later,
// as a real build ends after its interrupt).
class FakeBuildService : public BuildServicing
{
public:
    Result result = sampleProduct();
    QStringList output;
    bool holds = false;

    QList<RunnerConfiguration> builds;
    OutputHandler lastOutputHandler;
    // Stops requested while a build ran.
    int stopRequests = 0;
    Gate gate;

    QCoro::Task<Result> build(RunnerConfiguration configuration,
                              OutputHandler onOutput,
                              std::stop_token stopToken) override
    {
        builds.append(configuration);
        lastOutputHandler = onOutput;
        for (const QString &chunk : std::as_const(output))
            onOutput(CommandOutputStream::standardOutput, chunk);
        std::stop_callback onStop(stopToken, [this] {
            ++stopRequests;
            cancelHeldBuild();
        });
        if (holds && !m_cancelled)
            co_await gate.wait();
        if (m_cancelled || stopToken.stop_requested())
            co_return std::unexpected(BuildServiceError::cancelled(Command{}));
        co_return result;
    }

private:
    void cancelHeldBuild()
    {
        if (m_cancelled || !gate.isWaiting())
            return;
        m_cancelled = true;
        gate.openLater();
    }

    bool m_cancelled = false;
};

// A launched application the test ends. A stop ends it with `stopTermination`, later, as a child
// ends after its signal; `ignoresStop` leaves it running until forced or exited.
class FakeExecutionSession : public ExecutionSession
{
public:
    std::optional<qint32> pid = 4242;
    ExecutionTermination stopTermination{2, {}, {}};
    bool ignoresStop = false;

    int stopRequests = 0;
    int stops = 0;
    int forceStops = 0;

    std::optional<qint32> processIdentifier() const override { return pid; }

    void requestStop() override
    {
        ++stopRequests;
        if (!m_end && !ignoresStop)
            endLater(stopTermination);
    }

    QCoro::Task<> stop() override
    {
        ++stops;
        if (!m_end && !ignoresStop)
            endLater(stopTermination);
        co_await waitForExit();
    }

    QCoro::Task<> forceStop() override
    {
        ++forceStops;
        exit(ExecutionTermination{15, {}, {}});
        co_return;
    }

    QCoro::Task<ExecutionTermination> waitForExit() override
    {
        if (!m_end)
            co_await m_ended.wait();
        co_return *m_end;
    }

    bool hasEnded() const override { return m_end.has_value(); }

    // Ends the session at once; later ends are ignored.
    void exit(const ExecutionTermination &termination)
    {
        if (m_end)
            return;
        m_end = termination;
        m_ended.open();
    }

    void endLater(const ExecutionTermination &termination)
    {
        QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self = QPointer<QObject>(this), this, termination] {
                    if (self)
                        exit(termination);
                },
                Qt::QueuedConnection);
    }

private:
    std::optional<ExecutionTermination> m_end;
    Gate m_ended;
};

// A run driver that reports its phases, writes its chunks and returns a new fake session (or
// `failure`). With `holds` it waits after its first phase, as in an install step, until the test
// releases it or its stop is requested.
class FakeExecutionDriver : public ExecutionDriver
{
public:
    QList<ExecutionPhase> phases{ExecutionPhase::install, ExecutionPhase::launch};
    QStringList output;
    bool holds = false;
    // Returns the session even when cancelled while held, as a launch that got through.
    bool ignoresCancellation = false;
    std::optional<ExecutionError> failure;

    QList<ExecutionRequest> requests;
    // Stops requested while a start ran.
    int stopRequests = 0;
    std::shared_ptr<FakeExecutionSession> lastSession;
    Gate gate;

    ExecutionMode mode() const override { return ExecutionMode::run; }

    QCoro::Task<StartResult> start(ExecutionRequest request,
                                   OutputHandler onOutput,
                                   PhaseHandler onPhase,
                                   std::stop_token stopToken) override
    {
        requests.append(request);
        if (!phases.isEmpty())
            onPhase(phases.constFirst());
        for (const QString &chunk : std::as_const(output))
            onOutput(CommandOutputStream::standardOutput, chunk);
        std::stop_callback onStop(stopToken, [this] {
            ++stopRequests;
            cancelHeldStep();
        });
        if (holds && !m_cancelled)
            co_await gate.wait();
        if ((m_cancelled || stopToken.stop_requested()) && !ignoresCancellation)
            co_return std::unexpected(ExecutionError::cancelled());
        for (qsizetype i = 1; i < phases.size(); ++i)
            onPhase(phases.at(i));
        if (failure)
            co_return std::unexpected(*failure);
        lastSession = std::make_shared<FakeExecutionSession>();
        co_return SharedHandle<ExecutionSession>(lastSession);
    }

private:
    void cancelHeldStep()
    {
        if (m_cancelled || !gate.isWaiting())
            return;
        m_cancelled = true;
        gate.openLater();
    }

    bool m_cancelled = false;
};

// Records the failure notifications the coordinator asks for.
class FakeUserNotifications : public UserNotificationServicing
{
public:
    struct Notification
    {
        QString configurationName;
        QString message;
    };
    QList<Notification> notifications;

    void notifyRunFailure(const QString &configurationName, const QString &message) override
    {
        notifications.append({configurationName, message});
    }
    QCoro::Task<UserNotificationAuthorizationStatus> authorizationStatus() override
    {
        co_return UserNotificationAuthorizationStatus::authorized;
    }
    QCoro::Task<bool> requestAuthorization() override { co_return true; }
    void openSystemSettings() override { }
    bool canOpenSystemSettings() const override { return false; }
};
