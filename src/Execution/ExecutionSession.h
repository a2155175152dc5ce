#pragma once

#include "ExecutionTermination.h"

#include <QObject>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <optional>

// A launched application, held from its launch until it exits. Every operation runs on the main
// thread. The end is latched: it is recorded once, every waiter is resumed once with the same
// value, and after it the stop requests do nothing.
//
// Keep the session alive while awaiting its operations: delayed steps hold it weakly and do
// nothing once it is gone, but a waiter of a released session is never resumed.
class ExecutionSession : public QObject
{
public:
    using QObject::QObject;

    QUuid id() const { return m_id; }
    // The launched process, when the session knows it.
    virtual std::optional<qint32> processIdentifier() const = 0;

    // Asks the application to stop and returns at once.
    virtual void requestStop() = 0;
    // Stops the application and returns once the session has ended.
    virtual QCoro::Task<> stop() = 0;
    // Forces the application to stop; may return before the session has ended.
    virtual QCoro::Task<> forceStop() = 0;
    // How the application ended, once it has; never fails.
    virtual QCoro::Task<ExecutionTermination> waitForExit() = 0;
    virtual bool hasEnded() const = 0;

private:
    const QUuid m_id = QUuid::createUuid();
};
