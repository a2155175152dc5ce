#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

// What the application of a test's home wrote about its operations.
namespace OperationHistory {

// The state and message of the newest operation in the history.
inline QStringList newest(const QTemporaryDir &home)
{
    QFile history(home.filePath(QStringLiteral(".local/share/Quillstem/Logs/operations.json")));
    if (!history.open(QIODevice::ReadOnly))
        return {QStringLiteral("no history: %1").arg(history.errorString())};
    const QJsonObject newest
            = QJsonDocument::fromJson(history.readAll()).array().first().toObject();
    return {newest.value(QStringLiteral("state")).toString(),
            newest.value(QStringLiteral("message")).toString()};
}

inline QStringList stoppedByUser()
{
    return {QStringLiteral("stopped"), QStringLiteral("Stopped by user.")};
}

} // namespace OperationHistory
