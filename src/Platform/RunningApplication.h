#pragma once

#include <QString>

// An application the workspace knows to be running (or to have run). The answers of the request
// functions say only whether the request was accepted, not whether the application obeyed.
class RunningApplication
{
public:
    virtual ~RunningApplication() = default;

    virtual qint32 processIdentifier() const = 0;
    virtual QString bundleIdentifier() const = 0;
    // The workspace has seen the process end.
    virtual bool isTerminated() const = 0;
    // The application is the one in front.
    virtual bool isActive() const = 0;

    // Asks the application to quit; false when the request was refused.
    virtual bool terminate() = 0;
    // Kills it at once; false when that was refused.
    virtual bool forceTerminate() = 0;
    // Brings it forward with all its windows; false when that was refused.
    virtual bool activate() = 0;
};
