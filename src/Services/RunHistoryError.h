#pragma once

#include <QString>

// Why the run history (the logs and the operation history) could not be cleared.
struct RunHistoryError
{
    enum class Kind {
        operationInProgress, // an operation's log is open or its record active; nothing changed
        removalFailed, // a file or folder could not be removed; the rest was left alone
    };

    Kind kind = Kind::operationInProgress;
    QString path; // removalFailed: what could not be removed
    QString reason; // removalFailed: the file system's own words

    static RunHistoryError operationInProgress() { return {Kind::operationInProgress, {}, {}}; }
    static RunHistoryError removalFailed(QString path, QString reason)
    {
        return {Kind::removalFailed, std::move(path), std::move(reason)};
    }

    QString description() const;
    bool operator==(const RunHistoryError &) const = default;
};
