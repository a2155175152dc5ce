#include "RunnerOperationStore.h"

#include "Models/RunnerConfiguration.h"
#include "Platform/ProcessTable.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace {

const QString interruptedMessage = QStringLiteral("Quillstem exited before the operation completed.");

std::optional<QList<RunnerOperationRecord>> decodeHistory(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<RunnerOperationRecord> records;
    const QJsonArray array = document.array();
    records.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            return std::nullopt;
        auto record = RunnerOperationRecord::fromJson(element.toObject());
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}

// The record's launched app when it still runs: the process with the recorded id must have started
// between the operation's start and the start of its runtime, or the id now names another process.
// Record times are whole seconds, hence the slack.
bool launchedProcessStillRuns(const RunnerOperationRecord &record, const QDateTime &now)
{
    if (!record.processIdentifier)
        return false;
    const std::optional<QDateTime> started = ProcessTable::startTime(*record.processIdentifier);
    if (!started)
        return false;
    const RunnerOperationStageResult *runtime = record.stageResult(RunnerOperationStage::runtime);
    const QDateTime latest = runtime && runtime->startedAt ? *runtime->startedAt : now;
    return *started >= record.operation.startedAt.addSecs(-1) && *started <= latest.addSecs(2);
}

} // namespace

RunnerOperationStore::RunnerOperationStore(const AppPaths &paths, QObject *parent, Clock clock)
    : QObject(parent)
    , m_filePath(paths.operationsFile())
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    load();
    recoverInterruptedOperations();
}

void RunnerOperationStore::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    std::optional<QList<RunnerOperationRecord>> records;
    if (file.open(QIODevice::ReadOnly))
        records = decodeHistory(file.readAll());
    if (!records) {
        // One bad record discards the whole history, but the file is kept aside before the
        // next save replaces it.
        m_unreadableFile.remember(m_filePath);
        return;
    }
    m_records = std::move(*records);
}

void RunnerOperationStore::recoverInterruptedOperations()
{
    const QDateTime now = m_clock();
    bool changed = false;
    for (RunnerOperationRecord &record : m_records) {
        if (!record.isActive())
            continue;
        const auto running = std::find_if(record.stages.begin(), record.stages.end(), [](const auto &result) {
            return result.outcome == RunnerOperationStageOutcome::running;
        });
        if (running != record.stages.end()) {
            running->outcome = RunnerOperationStageOutcome::failed;
            running->completedAt = now;
            running->message = interruptedMessage;
        }
        record.state = RunnerOperationState::failed;
        record.outcome = RunnerOperationOutcome::failed;
        record.message = interruptedMessage;
        // Children end with the application, but an app that ignores the termination outlives
        // it: say so rather than leave the user to believe it has gone.
        if (launchedProcessStillRuns(record, now)) {
            record.message
                    += QStringLiteral(" The launched app (process %1) was still running when "
                                      "Quillstem started again.")
                               .arg(*record.processIdentifier);
        }
        record.completedAt = now;
        changed = true;
    }
    if (changed)
        save();
}

qsizetype RunnerOperationStore::indexOf(const QUuid &operationID) const
{
    const auto it = std::find_if(m_records.cbegin(), m_records.cend(),
                                 [&](const RunnerOperationRecord &record) { return record.operation.id == operationID; });
    return it == m_records.cend() ? -1 : it - m_records.cbegin();
}

std::optional<RunnerOperationRecord> RunnerOperationStore::record(const QUuid &operationID) const
{
    const qsizetype index = indexOf(operationID);
    if (index < 0)
        return std::nullopt;
    return m_records.at(index);
}

std::optional<RunnerOperationRecord> RunnerOperationStore::activeRecord() const
{
    const auto it = std::find_if(m_records.cbegin(), m_records.cend(),
                                 [](const RunnerOperationRecord &record) { return record.isActive(); });
    if (it == m_records.cend())
        return std::nullopt;
    return *it;
}

bool RunnerOperationStore::updateRecord(const QUuid &operationID,
                                        const std::function<void(RunnerOperationRecord &)> &change)
{
    const qsizetype index = indexOf(operationID);
    if (index < 0)
        return false;
    RunnerOperationRecord changed = m_records.at(index);
    change(changed);
    if (changed != m_records.at(index)) {
        m_records[index] = std::move(changed);
        Q_EMIT recordsChanged();
    }
    save();
    return true;
}

RunnerOperationStageOutcome RunnerOperationStore::initialStageOutcome(RunnerOperationStage stage,
                                                                      const RunnerOperation &operation,
                                                                      const RunnerConfiguration &configuration)
{
    const bool build = operation.kind == RunnerWorkflowKind::build;
    const bool mac = configuration.destination.kind() == RunDestinationKind::mac;
    switch (stage) {
    case RunnerOperationStage::preparing:
        return RunnerOperationStageOutcome::running;
    case RunnerOperationStage::build:
        return RunnerOperationStageOutcome::pending;
    case RunnerOperationStage::install:
        // A Mac runs the product where it was built: there is nothing to install.
        return build || mac ? RunnerOperationStageOutcome::skipped : RunnerOperationStageOutcome::pending;
    case RunnerOperationStage::launch:
    case RunnerOperationStage::runtime:
        return build ? RunnerOperationStageOutcome::skipped : RunnerOperationStageOutcome::pending;
    }
    return RunnerOperationStageOutcome::pending;
}

void RunnerOperationStore::begin(const RunnerOperation &operation, const RunnerConfiguration &configuration)
{
    RunnerOperationRecord record;
    record.operation = operation;
    record.configuration = RunnerOperationConfigurationSnapshot::of(configuration);
    record.state = RunnerOperationState::preparing;
    for (const RunnerOperationStage stage : allRunnerOperationStages()) {
        RunnerOperationStageResult result;
        result.stage = stage;
        result.outcome = initialStageOutcome(stage, operation, configuration);
        if (stage == RunnerOperationStage::preparing)
            result.startedAt = operation.startedAt;
        record.stages.append(result);
    }
    record.message = QStringLiteral("Preparing");
    m_records.prepend(std::move(record));
    if (m_records.size() > maximumRecordCount)
        m_records.resize(maximumRecordCount);
    Q_EMIT recordsChanged();
    save();
}

void RunnerOperationStore::markRunning(const QUuid &operationID, std::optional<qint32> processIdentifier)
{
    const QDateTime now = m_clock();
    if (!updateRecord(operationID, [&](RunnerOperationRecord &record) {
            record.beginStage(RunnerOperationStage::runtime, now, QStringLiteral("App is running"));
        })) {
        return;
    }
    updateRecord(operationID, [&](RunnerOperationRecord &record) { record.processIdentifier = processIdentifier; });
}

void RunnerOperationStore::markStopping(const QUuid &operationID)
{
    updateRecord(operationID, [](RunnerOperationRecord &record) {
        if (!record.isActive())
            return;
        record.state = RunnerOperationState::stopping;
        record.message = QStringLiteral("Stopping");
    });
}

void RunnerOperationStore::save()
{
    const auto written = write();
    std::optional<PrivateFiles::WriteError> error;
    if (!written)
        error = written.error();
    if (error == m_lastWriteError)
        return;
    m_lastWriteError = std::move(error);
    Q_EMIT persistenceStateChanged();
}

std::expected<void, PrivateFiles::WriteError> RunnerOperationStore::retryPendingWrite()
{
    if (m_lastWriteError)
        save();
    if (m_lastWriteError)
        return std::unexpected(*m_lastWriteError);
    return {};
}

std::expected<void, PrivateFiles::WriteError> RunnerOperationStore::write()
{
    if (auto folder = PrivateFiles::ensureFolder(QFileInfo(m_filePath).absolutePath()); !folder)
        return folder;
    if (auto kept = m_unreadableFile.keepAside(m_clock()); !kept)
        return kept;
    QJsonArray array;
    for (const RunnerOperationRecord &record : std::as_const(m_records))
        array.append(record.toJson());
    // A failure leaves the previous file in place (the write is atomic).
    return PrivateFiles::writeFile(m_filePath, QJsonDocument(array).toJson(QJsonDocument::Indented));
}

std::expected<void, RunHistoryError> RunnerOperationStore::clearHistory()
{
    if (activeRecord())
        return std::unexpected(RunHistoryError::operationInProgress());
    QFile file(m_filePath);
    if (QFileInfo(m_filePath).isSymLink() || file.exists()) {
        if (!file.remove())
            return std::unexpected(RunHistoryError::removalFailed(m_filePath, file.errorString()));
    }
    if (!m_records.isEmpty()) {
        m_records.clear();
        Q_EMIT recordsChanged();
    }
    // The history that could not be written is gone with the rest.
    if (m_lastWriteError) {
        m_lastWriteError.reset();
        Q_EMIT persistenceStateChanged();
    }
    return {};
}
