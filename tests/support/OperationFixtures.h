/*
 * Builds run-operation records at fixed instants for tests and moves them through JSON and files.
 * freshRecord gives a record in the state a run's begin leaves it, endedRecord completes one a
 * second later, and historyJson writes a list of either as one JSON array. The file helpers move
 * bytes to and from disk.
 */
#pragma once

#include "Models/RunnerOperationRecord.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace OperationFixtures {

inline QDateTime moment(int second)
{
    // Fixed UTC instant plus `second` seconds, so records built with the same offsets carry the
    // same times in every run.
    return QDateTime(QDate(2026, 3, 1), QTime(9, 30, 0), Qt::UTC).addSecs(second);
}

// A record as a run's begin makes it: preparing running since the start, the rest pending.
inline RunnerOperationRecord freshRecord(int startSecond = 0)
{
    RunnerOperationRecord record;
    // Both the operation and its configuration get new UUIDs, so no two records share either.
    record.operation = RunnerOperation{QUuid::createUuid(),
                                       RunnerWorkflowKind::run,
                                       QUuid::createUuid(),
                                       QStringLiteral("App"),
                                       moment(startSecond),
                                       false};
    record.configuration.id = record.operation.configurationID;
    record.configuration.name = QStringLiteral("App");
    record.configuration.containerKind = QStringLiteral("project");
    record.state = RunnerOperationState::preparing;
    // One result per stage, in allRunnerOperationStages order; only preparing is running, with
    // startedAt equal to the record's start.
    for (const RunnerOperationStage stage : allRunnerOperationStages()) {
        RunnerOperationStageResult result{
                stage, RunnerOperationStageOutcome::pending, {}, {}, {}, {}};
        if (stage == RunnerOperationStage::preparing) {
            result.outcome = RunnerOperationStageOutcome::running;
            result.startedAt = moment(startSecond);
        }
        record.stages.append(result);
    }
    record.message = QStringLiteral("Preparing");
    return record;
}

inline RunnerOperationRecord endedRecord(int startSecond = 0)
{
    RunnerOperationRecord record = freshRecord(startSecond);
    // Ends one second after the start, as succeeded.
    record.complete(RunnerOperationOutcome::succeeded,
                    moment(startSecond + 1),
                    QStringLiteral("Succeeded"));
    return record;
}

inline QByteArray historyJson(const QList<RunnerOperationRecord> &records)
{
    QJsonArray array;
    for (const RunnerOperationRecord &record : records)
        array.append(record.toJson());
    return QJsonDocument(array).toJson();
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // False when the file cannot be opened or fewer bytes were written; Truncate drops earlier
    // content.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString readText(const QString &path)
{
    return QString::fromUtf8(readFile(path));
}

} // namespace OperationFixtures
