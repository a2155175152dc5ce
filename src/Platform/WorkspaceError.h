#pragma once

#include <QString>

// Why the workspace could not open an application.
struct WorkspaceError
{
    enum class Kind {
        // The workspace gave neither an application nor a reason.
        executableNotLoadable,
        // No bundle at the path.
        applicationNotFound,
        // The bundle's "Contents/Info.plist" is missing, unreadable or names no executable.
        invalidBundle,
        // The executable exists but could not be started; `reason` is the system's.
        launchFailed,
    };

    Kind kind = Kind::executableNotLoadable;
    // The application bundle's path, when known.
    QString applicationPath;
    QString reason;

    static WorkspaceError executableNotLoadable() { return {}; }
    static WorkspaceError applicationNotFound(QString path)
    {
        return {Kind::applicationNotFound, std::move(path), {}};
    }
    static WorkspaceError invalidBundle(QString path, QString reason)
    {
        return {Kind::invalidBundle, std::move(path), std::move(reason)};
    }
    static WorkspaceError launchFailed(QString path, QString reason)
    {
        return {Kind::launchFailed, std::move(path), std::move(reason)};
    }

    QString description() const;

    bool operator==(const WorkspaceError &) const = default;
};
