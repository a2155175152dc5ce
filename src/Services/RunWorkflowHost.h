#pragma once

#include <QString>
#include <QUuid>

#include <optional>

class RunnerActivity;
struct HeadlinedFailure;
struct RunnerConfiguration;

// What the workflow of an operation reports to the one who owns the operation (the run
// coordinator), which alone publishes its state and ends it. The workflow asks `isCurrent` after
// every step that can let a subscriber stop or end the operation.
class RunWorkflowHost
{
public:
    virtual ~RunWorkflowHost() = default;

    virtual bool isCurrent(const QUuid &token) const = 0;
    // A stop was asked for: the operation stays "stopping" until it completes.
    virtual bool isStopRequested() const = 0;
    virtual void setActivity(const RunnerActivity &activity) = 0;
    virtual void setLaunchedProcessIdentifier(std::optional<qint32> processIdentifier) = 0;
    // The operation of the token is current and stopping.
    virtual bool isStopping(const std::optional<QUuid> &token) const = 0;
    virtual void completeSucceeded(const QUuid &token, const QString &message) = 0;
    virtual void completeStopped(const std::optional<QUuid> &token, const QString &message) = 0;
    // The message of an operation a user stopped, wherever it is stopped.
    static QString stoppedByUser() { return QStringLiteral("Stopped by user."); }
    // `headlined`: a failure whose output is in the log already (a build's, a launched app's).
    virtual void completeFailed(const QString &description,
                                std::optional<qint32> status,
                                const QUuid &token,
                                const RunnerConfiguration &configuration,
                                const HeadlinedFailure *headlined = nullptr)
            = 0;

protected:
    RunWorkflowHost() = default;
    RunWorkflowHost(const RunWorkflowHost &) = default;
    RunWorkflowHost &operator=(const RunWorkflowHost &) = default;
};
