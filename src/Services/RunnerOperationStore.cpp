#include "RunnerOperationStore.h"

#include "Models/IndentedJson.h"
#include "Models/RunnerConfiguration.h"
#include "Platform/OwnFiles.h"
#include "Platform/PrivateFiles.h"
#include "Services/InterruptedOperationRecovery.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

namespace {

// A hundred records with their messages stay far below this; beyond it the file is not ours.
constexpr qint64 maximumFileSize = 32 * 1024 * 1024;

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

} // namespace

RunnerOperationStore::RunnerOperationStore(const AppPaths &paths, QObject *parent, Clock clock)
    : QObject(parent)
    , m_filePath(paths.operationsFile())
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_writer(m_filePath, [self = QPointer(this)](const CoalescingFileWriter::Ended &ended) {
        QMetaObject::invokeMethod(
                self,
                [self, ended] {
                    if (self)
                        self->writeEnded(ended);
                },
                Qt::QueuedConnection);
    })
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(0);
    connect(&m_saveTimer, &QTimer::timeout, this, &RunnerOperationStore::write);
    load();
    // Encoded at the first write, the recovery's changes included.
    if (InterruptedOperationRecovery::recover(m_records, m_clock()))
        save();
}

RunnerOperationStore::~RunnerOperationStore()
{
    if (m_saveTimer.isActive())
        write();
}

void RunnerOperationStore::load()
{
    const auto data = OwnFiles::read(m_filePath, maximumFileSize);
    if (!data && data.error().kind == OwnFiles::ReadError::Kind::missing)
        return;
    std::optional<QList<RunnerOperationRecord>> records;
    if (data)
        records = decodeHistory(*data);
    if (!records) {
        // One bad record discards the whole history, but the file is kept aside before the
        // next save replaces it; what is not a file at all would refuse that save, so at once.
        m_unreadableFile.remember(m_filePath);
        if (!data && data.error().kind == OwnFiles::ReadError::Kind::notRegular)
            (void)m_unreadableFile.keepAside(m_clock());
        return;
    }
    m_records = std::move(*records);
    m_encoded = QList<QByteArray>(m_records.size());
}

qsizetype RunnerOperationStore::indexOf(const QUuid &operationID) const
{
    const auto it = std::find_if(
            m_records.cbegin(), m_records.cend(), [&](const RunnerOperationRecord &record) {
                return record.operation.id == operationID;
            });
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
    const auto it
            = std::find_if(m_records.cbegin(),
                           m_records.cend(),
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
        m_encoded[index] = QByteArray();
        Q_EMIT recordsChanged();
    }
    save();
    return true;
}

RunnerOperationStageOutcome RunnerOperationStore::initialStageOutcome(
        RunnerOperationStage stage,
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
        return build || mac ? RunnerOperationStageOutcome::skipped
                            : RunnerOperationStageOutcome::pending;
    case RunnerOperationStage::launch:
    case RunnerOperationStage::runtime:
        return build ? RunnerOperationStageOutcome::skipped : RunnerOperationStageOutcome::pending;
    }
    return RunnerOperationStageOutcome::pending;
}

void RunnerOperationStore::begin(const RunnerOperation &operation,
                                 const RunnerConfiguration &configuration)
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
    m_encoded.prepend(QByteArray());
    if (m_records.size() > maximumRecordCount) {
        m_records.resize(maximumRecordCount);
        m_encoded.resize(maximumRecordCount);
    }
    Q_EMIT recordsChanged();
    // In the file before anyone is told the operation started: a client answered with its id
    // must find it after a crash. In the file, not synced: the system keeps it if we die.
    save();
    waitForWrites();
}

void RunnerOperationStore::markRunning(const QUuid &operationID,
                                       std::optional<qint32> processIdentifier)
{
    const QDateTime now = m_clock();
    if (!updateRecord(operationID, [&](RunnerOperationRecord &record) {
            record.beginStage(RunnerOperationStage::runtime, now, QStringLiteral("App is running"));
        })) {
        return;
    }
    updateRecord(operationID, [&](RunnerOperationRecord &record) {
        record.processIdentifier = processIdentifier;
    });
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
    // The saves of one pass of the event loop (a stage that ends and the next that begins) make
    // one write.
    if (!m_saveTimer.isActive())
        m_saveTimer.start();
    setPersistenceState(m_lastWriteError);
}

void RunnerOperationStore::waitForWrites()
{
    if (m_saveTimer.isActive())
        write();
    m_writer.waitUntilIdle();
    // Taken in now: the call that would bring it to the main thread has not come yet.
    writeEnded(m_writer.lastEnded());
}

std::expected<void, PrivateFiles::WriteError> RunnerOperationStore::retryPendingWrite()
{
    if (m_lastWriteError && m_endedWrite == m_requestedWrite)
        save();
    waitForWrites();
    if (m_lastWriteError)
        return std::unexpected(*m_lastWriteError);
    return {};
}

void RunnerOperationStore::write()
{
    m_saveTimer.stop();
    if (auto kept = m_unreadableFile.keepAside(m_clock()); !kept) {
        // The unreadable file stays where it is, and so does the history in memory.
        setPersistenceState(kept.error());
        return;
    }
    for (qsizetype index = 0; index < m_records.size(); ++index) {
        if (m_encoded.at(index).isNull())
            m_encoded[index] = encodedRecord(m_records.at(index));
    }
    // A failure leaves the previous file in place (the write is atomic).
    m_requestedWrite = m_writer.write([encoded = m_encoded] { return historyDocument(encoded); });
    setPersistenceState(m_lastWriteError);
}

void RunnerOperationStore::writeEnded(const CoalescingFileWriter::Ended &ended)
{
    // Told twice at most (here after a wait, and by the call from the writer's thread), and an
    // older end never undoes a newer one.
    if (ended.request == 0 || ended.request < m_endedWrite)
        return;
    m_endedWrite = ended.request;
    setPersistenceState(ended.result ? std::nullopt : std::optional(ended.result.error()));
}

void RunnerOperationStore::setPersistenceState(std::optional<PrivateFiles::WriteError> error)
{
    const bool errorChanged = error != m_lastWriteError;
    m_lastWriteError = std::move(error);
    const bool pending = hasPendingPersistence();
    if (!errorChanged && pending == m_wasPending)
        return;
    m_wasPending = pending;
    Q_EMIT persistenceStateChanged();
}

QByteArray RunnerOperationStore::encodedRecord(const RunnerOperationRecord &record)
{
    // One level deeper than a document of its own, as an element of the file's array.
    return Json::toIndentedJson(record.toJson(), 1);
}

QByteArray RunnerOperationStore::historyDocument(const QList<QByteArray> &encodedRecords)
{
    qsizetype size = 4;
    for (const QByteArray &record : encodedRecords)
        size += record.size() + 2;
    QByteArray document;
    document.reserve(size);
    document.append("[\n");
    for (qsizetype index = 0; index < encodedRecords.size(); ++index) {
        if (index > 0)
            document.append(",\n");
        document.append(encodedRecords.at(index));
    }
    document.append(encodedRecords.isEmpty() ? "]\n" : "\n]\n");
    return document;
}

std::expected<void, RunHistoryError> RunnerOperationStore::clearHistory()
{
    if (activeRecord())
        return std::unexpected(RunHistoryError::operationInProgress());
    // Nothing asked for before may write the file back once it is gone.
    m_saveTimer.stop();
    m_writer.discard();
    m_writer.waitUntilIdle();
    m_endedWrite = m_requestedWrite;
    setPersistenceState(m_lastWriteError);
    if (const auto removed = PrivateFiles::removeFile(m_filePath); !removed)
        return std::unexpected(RunHistoryError::removalFailed(m_filePath, removed.error().reason));
    m_encoded.clear();
    if (!m_records.isEmpty()) {
        m_records.clear();
        Q_EMIT recordsChanged();
    }
    // The history that could not be written is gone with the rest.
    setPersistenceState(std::nullopt);
    return {};
}
