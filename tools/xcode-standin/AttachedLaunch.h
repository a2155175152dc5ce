#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// How the launch tools run an installed app with its console attached: the app is a child that
// writes straight into the tool's own output, gets the tool's SIGINT and SIGTERM passed on, dies
// with the tool, and its end is the tool's end.
namespace AttachedLaunch {

struct Request
{
    QString executablePath;
    QStringList arguments;
    // The variables of the tool's environment that start with this prefix reach the app without it.
    QString childEnvironmentPrefix;
    // Also passed on unprefixed when the tool has them ("NSUnbufferedIO").
    QStringList passedThrough;
    // Set for the app whatever the tool's environment holds ("NAME=value").
    QStringList fixedEnvironment;
    // Written once the app runs, with its process identifier.
    std::function<QByteArray(qint64 pid)> announcement;
    // Called with the app's process identifier before waiting, to remember it.
    std::function<void(qint64 pid)> started;
};

// Returns the status to exit with; an app ended by a signal ends the tool by the same signal.
int run(const Request &request);

// Ends an app an earlier launch left running, when `pid` still names that app's executable.
void terminateEarlier(qint64 pid, const QString &executablePath);

} // namespace AttachedLaunch
