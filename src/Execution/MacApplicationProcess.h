#pragma once

#include <QtGlobal>

// What a Mac session needs of the application it watches.
class MacApplicationProcess
{
public:
    virtual ~MacApplicationProcess() = default;

    virtual qint32 processIdentifier() const = 0;
    // The platform reports the application as terminated.
    virtual bool isTerminated() const = 0;
    // Asks the application to quit; false when the platform refuses the request.
    virtual bool terminate() = 0;
    // Kills it at once; false when the platform refuses.
    virtual bool forceTerminate() = 0;

    // A real process identifier, not reported terminated, and a process by that identifier
    // exists, even one that belongs to another user.
    bool isRunning() const;

protected:
    // The existence test: 0 when signal 0 could be sent to `processIdentifier`, else the errno.
    virtual int signalZero(qint32 processIdentifier) const;
};
