/*
 * Keeps the run log's text in memory, passes each kept append to RunLogFiles, and emits signals
 * for the text, its line count, its diagnostics, completion and write errors. An operation runs as
 * begin(), then append(), appendOutput() and beginStage() calls, then flush(), which writes
 * "last-run.log" and the operation's own log. Logs of other operations are served from disk
 * through the file queue. Summaries and filtered texts of recent operations are cached in memory.
 */
#include "RunLogStore.h"

#include "Models/ControlCharacters.h"
#include "Models/JsonTextForms.h"
#include "Models/RunnerConfiguration.h"
#include "Platform/OwnFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// The previous run's text; whatever is not a regular file is moved aside, as it would stall this
// read or refuse the next run's write.
QString readLastRun(const QString &path, qint64 maximumCharacterCount, const QDateTime &now)
{
    // Three bytes of UTF-8 at most per UTF-16 unit.
    const auto data = OwnFiles::read(path, 3 * maximumCharacterCount + 3);
    // On any read failure the store starts empty. A path that is not a regular file is also moved
    // aside, stamped with the store's clock.
    if (!data) {
        if (data.error().kind == OwnFiles::ReadError::Kind::notRegular)
            (void)OwnFiles::moveAside(path, now);
        return {};
    }
    // The byte limit is three times the character limit plus three; for example, 1000 characters
    // allow at most 3003 bytes.
    return QString::fromUtf8(*data);
}

} // namespace

RunLogStore::RunLogStore(const AppPaths &paths,
                         qint64 maximumCharacterCount,
                         QObject *parent,
                         Clock clock)
    : QObject(parent)
    , m_paths(paths)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
    , m_log(maximumCharacterCount)
    , m_generation(QUuid::createUuid())
    , m_lineHandler([this](QStringView line) { ingestLine(line); })
{
    // Loading through m_lineHandler rebuilds the diagnostics from the previous run's text.
    // m_generation stays random until begin() sets it.
    m_log.setText(readLastRun(filePath(), maximumCharacterCount, m_clock()), m_lineHandler);
    // When the text came from a file at that path, a later flush() with no operation writes
    // nothing.
    m_isTextOnDisk = QFileInfo(filePath()).isFile();
}

QString RunLogStore::operationLogFilePath(const QUuid &operationID) const
{
    return operationLogsDirectory() + QLatin1Char('/') + Json::formatUuid(operationID)
            + QStringLiteral(".log");
}

void RunLogStore::setComplete(bool complete)
{
    // Signals only on a real change.
    if (complete == m_isComplete)
        return;
    m_isComplete = complete;
    Q_EMIT isCompleteChanged(complete);
}

QString RunLogStore::header(const RunnerConfiguration &configuration, const QDateTime &startedAt)
{
    const RunDestination &destination = configuration.destination;
    // One line per value whatever the value holds: a stored name must not add stage lines.
    const auto line = [](QStringView value) {
        return ControlCharacters::escaped(value);
    };
    return QStringLiteral("Quillstem\n")
            + QStringLiteral("Configuration: %1\n").arg(line(configuration.name))
            + QStringLiteral("Project: %1\n").arg(line(configuration.container.path))
            + QStringLiteral("Scheme: %1\n").arg(line(configuration.scheme))
            + QStringLiteral("Destination: %1 (%2)\n")
                      .arg(line(destination.name), line(destination.platform))
            + QStringLiteral("Xcode: %1\n").arg(line(configuration.xcode.displayName()))
            + QStringLiteral("Started: %1\n").arg(Json::formatDate(startedAt)) + QLatin1Char('\n');
}

void RunLogStore::begin(const QUuid &operationID, const RunnerConfiguration &configuration)
{
    // Readers that track m_generation see a new text from this point.
    m_generation = operationID;
    m_currentOperationID = operationID;
    // The operation's log is opened before reset(), so reset() appends the header to this file.
    m_files.openOperationLog(operationLogFilePath(operationID));
    setComplete(false);
    // The text a failed write kept is replaced now: there is nothing left to write again.
    setWriteError(std::nullopt);
    reset(&configuration);
}

void RunLogStore::reset(const RunnerConfiguration *configuration)
{
    // These counts are taken before the reset so that change signals are emitted only when
    // something actually changed.
    const qint64 lineCountBefore = m_log.lineCount();
    const bool hadDiagnostics = !m_diagnostics.isEmpty();
    m_log.setDidTruncate(false);
    m_outputMarks.reset();
    m_diagnostics.clear();
    m_seenDiagnostics.clear();
    m_log.setText(configuration ? header(*configuration, m_clock()) : QString(), m_lineHandler);
    m_isTextOnDisk = false;
    // The whole new text is queued, which for an operation is just the header.
    m_files.append(m_log.text());
    Q_EMIT textChanged(m_log.text());
    if (m_log.lineCount() != lineCountBefore)
        Q_EMIT lineCountChanged(m_log.lineCount());
    if (hadDiagnostics || !m_diagnostics.isEmpty())
        Q_EMIT diagnosticsChanged(m_diagnostics);
}

void RunLogStore::beginStage(RunnerOperationStage stage)
{
    // The blank line and the header go through append(), so held output is released first and
    // never lands after the header.
    append(u"\n");
    append(QStringLiteral("=== Quillstem stage: %1 ===\n").arg(toWireText(stage)));
}

void RunLogStore::append(QStringView piece)
{
    releaseHeldOutput();
    appendText(piece);
}

void RunLogStore::appendOutput(QStringView piece)
{
    const QString &text = m_log.text();
    // pass() is told whether the text is at a line start. No value means the piece goes in
    // unchanged; an empty value means nothing is appended for now.
    const std::optional<QString> passed
            = m_outputMarks.pass(piece, text.isEmpty() || text.endsWith(u'\n'));
    if (!passed)
        appendText(piece);
    else if (!passed->isEmpty())
        appendText(*passed);
}

void RunLogStore::releaseHeldOutput()
{
    if (m_outputMarks.isHolding())
        appendText(m_outputMarks.release());
}

void RunLogStore::appendText(QStringView piece)
{
    const qint64 lineCountBefore = m_log.lineCount();
    const qsizetype diagnosticCountBefore = m_diagnostics.size();
    // append() returns only what the log kept. An empty result writes nothing and emits no signal.
    const QString kept = m_log.append(piece, m_lineHandler);
    if (kept.isEmpty())
        return;
    m_isTextOnDisk = false;
    // Only the kept text is queued, so the open file follows m_log's text.
    m_files.append(kept);
    publish(lineCountBefore, diagnosticCountBefore);
}

void RunLogStore::publish(qint64 lineCountBefore, qsizetype diagnosticCountBefore)
{
    Q_EMIT textChanged(m_log.text());
    if (m_log.lineCount() != lineCountBefore)
        Q_EMIT lineCountChanged(m_log.lineCount());
    if (m_diagnostics.size() != diagnosticCountBefore)
        Q_EMIT diagnosticsChanged(m_diagnostics);
}

void RunLogStore::ingestLine(QStringView line)
{
    // Diagnostics are deduplicated by value and keep the order in which they first appeared.
    std::optional<BuildDiagnostic> diagnostic = BuildDiagnostic::parse(line);
    if (!diagnostic || m_seenDiagnostics.contains(*diagnostic))
        return;
    m_seenDiagnostics.insert(*diagnostic);
    m_diagnostics.append(std::move(*diagnostic));
}

void RunLogStore::flush()
{
    // Held output is released first, so the files get it too.
    releaseHeldOutput();
    std::optional<QString> operationLog;
    if (m_currentOperationID) {
        operationLog = operationLogFilePath(*m_currentOperationID);
        // The summary is remembered before writing, so it is known even if the write fails.
        rememberSummary(*m_currentOperationID, m_log.summary());
    } else if (m_isTextOnDisk) {
        // "last-run.log" holds this text already (it was read from there): nothing to write.
        setWriteError(std::nullopt);
        return;
    }
    const auto written = m_files.finish(filePath(), operationLog, m_log.text());
    // Only text written with no operation counts as already on disk.
    m_isTextOnDisk = written && !m_currentOperationID;
    setWriteError(written ? std::nullopt : std::optional(written.error()));
}

std::expected<void, PrivateFiles::WriteError> RunLogStore::retryPendingWrite()
{
    // A write is retried only after an error. The result is the error that remains, if any.
    if (m_lastWriteError)
        flush();
    if (m_lastWriteError)
        return std::unexpected(*m_lastWriteError);
    return {};
}

void RunLogStore::setWriteError(std::optional<PrivateFiles::WriteError> error)
{
    // Signals only on a real change.
    if (error == m_lastWriteError)
        return;
    m_lastWriteError = std::move(error);
    Q_EMIT persistenceStateChanged();
}

void RunLogStore::pruneOperationLogs()
{
    m_filteredTexts.clear();
    // Every cached filtered text is dropped before pruning, whatever the outcome.
    m_files.prune(operationLogsDirectory(), retainedOperationLogCount);
}

RunLogStore::LogText RunLogStore::logText(const std::optional<QUuid> &operationID) const
{
    // The current operation, or no operation at all, is served from memory with its completion
    // state.
    if (!operationID || operationID == m_currentOperationID)
        return LogText{m_log.text(), m_generation, m_currentOperationID, m_isComplete};
    // result() blocks until the queue has run this read, after every write queued before it.
    const QByteArray bytes = readRetainedLog(*operationID).result();
    return LogText{QString::fromUtf8(bytes), *operationID, operationID, true};
}

QFuture<bool> RunLogStore::retainedLogExists(const QUuid &operationID) const
{
    // The current operation always counts as present without looking at the disk.
    if (operationID == m_currentOperationID)
        return QtFuture::makeReadyFuture(true);
    return m_files.exists(operationLogFilePath(operationID));
}

QFuture<std::expected<void, OwnFiles::ReadError>> RunLogStore::checkRetainedLog(
        const QUuid &operationID) const
{
    // The current operation is always reported readable without opening its file.
    if (operationID == m_currentOperationID)
        return QtFuture::makeReadyFuture(std::expected<void, OwnFiles::ReadError>());
    return m_files.check(operationLogFilePath(operationID));
}

QFuture<QByteArray> RunLogStore::readRetainedLog(const QUuid &operationID) const
{
    return m_files.read(operationLogFilePath(operationID));
}

QFuture<std::optional<OwnFiles::OpenFile>> RunLogStore::openRetainedLog(
        const QUuid &operationID) const
{
    return m_files.open(operationLogFilePath(operationID));
}

std::optional<RunLogLines::Summary> RunLogStore::knownSummary(const QUuid &operationID) const
{
    if (operationID == m_currentOperationID)
        return m_log.summary();
    if (const auto found = m_summaries.constFind(operationID); found != m_summaries.cend())
        return *found;
    return std::nullopt;
}

void RunLogStore::rememberSummary(const QUuid &operationID, const RunLogLines::Summary &summary)
{
    // Order is the order of first insertion; remembering an ID again updates its value but not its
    // place. Once there are more IDs than retainedOperationLogCount, the oldest are dropped.
    if (!m_summaries.contains(operationID))
        m_summaryOrder.append(operationID);
    m_summaries.insert(operationID, summary);
    // As many as there are retained logs; pruned ones are not asked for again.
    while (m_summaryOrder.size() > retainedOperationLogCount)
        m_summaries.remove(m_summaryOrder.takeFirst());
}

std::optional<QString> RunLogStore::knownFilteredText(const FilteredKey &key) const
{
    for (const auto &[known, text] : m_filteredTexts) {
        if (known == key)
            return text;
    }
    return std::nullopt;
}

void RunLogStore::rememberFilteredText(const FilteredKey &key, const QString &text)
{
    // Newest first, at most four entries. A text over 1,048,576 characters is not kept, yet any
    // older entry for its key is still removed.
    constexpr qsizetype keptCount = 4;
    constexpr qsizetype largestKept = 1024 * 1024;
    m_filteredTexts.removeIf([&](const auto &entry) { return entry.first == key; });
    if (text.size() > largestKept)
        return;
    m_filteredTexts.prepend({key, text});
    if (m_filteredTexts.size() > keptCount)
        m_filteredTexts.resize(keptCount);
}

bool RunLogStore::hasRetainedLog(const QUuid &operationID) const
{
    if (operationID == m_currentOperationID)
        return true;
    // Checked directly on the calling thread, not through the file queue.
    return QFileInfo::exists(operationLogFilePath(operationID));
}

std::expected<QString, PrivateFiles::WriteError> RunLogStore::logsDirectory() const
{
    const QString folder = m_paths.logsFolder();
    if (auto created = PrivateFiles::ensureFolder(folder); !created)
        return std::unexpected(created.error());
    return folder;
}

qint64 RunLogStore::storageByteCount() const
{
    // Hidden files are skipped, and so are hidden folders and symbolic links to folders.
    QDirIterator it(m_paths.logsFolder(),
                    QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    // Only the sizes of files that are not links are added up.
    qint64 total = 0;
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (entry.isFile() && !entry.isSymLink())
            total += entry.size();
    }
    return total;
}

std::expected<void, RunHistoryError> RunLogStore::clearLogs()
{
    // Logs cannot be cleared while an operation runs.
    if (!m_isComplete)
        return std::unexpected(RunHistoryError::operationInProgress());
    // Nothing queued may write a file back once it is removed.
    m_files.closeOperationLog();
    m_files.waitUntilIdle();
    const QFileInfo lastRun(filePath());
    // isSymLink() also catches a dangling link, for which exists() is false.
    if ((lastRun.exists() || lastRun.isSymLink()) && !RunLogFiles::removeEntry(lastRun))
        return std::unexpected(RunHistoryError::removalFailed(
                filePath(), QStringLiteral("it could not be removed")));
    const QFileInfo operations(operationLogsDirectory());
    if ((operations.exists() || operations.isSymLink()) && !RunLogFiles::removeEntry(operations))
        return std::unexpected(RunHistoryError::removalFailed(
                operationLogsDirectory(), QStringLiteral("it could not be removed")));
    // A new generation tells readers that the emptied text is a new one. reset(nullptr) leaves the
    // text empty, with no header.
    m_generation = QUuid::createUuid();
    m_currentOperationID.reset();
    m_summaries.clear();
    m_summaryOrder.clear();
    m_filteredTexts.clear();
    setComplete(true);
    setWriteError(std::nullopt);
    reset(nullptr);
    return {};
}
