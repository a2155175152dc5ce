#pragma once

#include "Models/BuildDiagnostic.h"
#include "Models/RunnerOperationEnumerations.h"
#include "Platform/AppPaths.h"
#include "Platform/PrivateFiles.h"
#include "Services/RunHistoryError.h"
#include "Services/RunLogFiles.h"
#include "Services/RunLogFilters.h"
#include "Services/RunLogText.h"
#include "Services/StageHeaderMarks.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <expected>
#include <functional>
#include <optional>

struct RunnerConfiguration;

// The log of the current operation, or of the last one when none runs: its whole text, the
// number of line ends in it and the distinct build diagnostics of its complete lines, all kept
// up to date piece by piece. At every end of an operation the log is written to "last-run.log"
// and to "Operations/<id>.log", and the operation logs beyond the newest 100 are removed. At
// start the last run's log is read back.
//
// The files are written off the main thread, in order: an operation's log is appended to its
// file as the text grows (a crash loses at most what was still queued), so finishing it only
// completes the file and gives it the second name "last-run.log". Pruning runs in the
// background; reads of retained logs are ordered after every write asked for before them.
//
// Observers are told once per appended piece: text first, then the line count and the
// diagnostics when they changed.
class RunLogStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(qint64 lineCount READ lineCount NOTIFY lineCountChanged)
    Q_PROPERTY(QList<BuildDiagnostic> diagnostics READ diagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(bool isComplete READ isComplete WRITE setComplete NOTIFY isCompleteChanged)

public:
    static constexpr int retainedOperationLogCount = 100;
    using Clock = std::function<QDateTime()>;

    // What a log query reads: the live log, or an operation's retained file.
    struct LogText
    {
        QString text;
        QUuid generation;
        std::optional<QUuid> operationID;
        bool isComplete = true;
        bool operator==(const LogText &) const = default;
    };

    // Reads "last-run.log" of the application folder back; writes nothing. The cap on the
    // text is a parameter so that tests need not build twenty million characters.
    explicit RunLogStore(const AppPaths &paths,
                         qint64 maximumCharacterCount = RunLogText::defaultMaximumCharacterCount,
                         QObject *parent = nullptr,
                         Clock clock = {});

    const QString &text() const { return m_log.text(); }
    qint64 lineCount() const { return m_log.lineCount(); }
    const QList<BuildDiagnostic> &diagnostics() const { return m_diagnostics; }
    // The operation's id once its log began; a fresh id at start and after clearing.
    QUuid generation() const { return m_generation; }
    std::optional<QUuid> currentOperationID() const { return m_currentOperationID; }
    // False while an operation's log is open; the caller that finishes a log sets it.
    bool isComplete() const { return m_isComplete; }
    void setComplete(bool complete);
    qint64 maximumCharacterCount() const { return m_log.maximumCharacterCount(); }
    bool didTruncate() const { return m_log.didTruncate(); }

    // The live text's UTF-8 length and its text from a byte offset, for log reads by offset.
    qint64 utf8ByteCount() const { return m_log.utf8ByteCount(); }
    QString textFromUtf8Offset(qint64 offset) const { return m_log.textFromUtf8Offset(offset); }

    QString filePath() const { return m_paths.lastRunLogFile(); }
    QString operationHistoryFilePath() const { return m_paths.operationsFile(); }
    QString operationLogsDirectory() const { return m_paths.operationLogsFolder(); }
    QString operationLogFilePath(const QUuid &operationID) const;

    // Opens the operation's log: its header, counted and parsed like any other lines.
    void begin(const QUuid &operationID, const RunnerConfiguration &configuration);
    // An empty line, then "=== Quillstem stage: <stage> ===".
    void beginStage(RunnerOperationStage stage);
    // Adds a piece of Quillstem's own under the cap; after the truncation notice everything is
    // dropped.
    void append(QStringView piece);
    // Adds a piece of a tool's or the app's output the same way, a line of it that reads as a
    // stage header marked (StageHeaderMarks).
    void appendOutput(QStringView piece);
    // Writes "last-run.log" and, with a current operation, its own log. Its file was written
    // as the text grew, so this only completes it and gives it the second name "last-run.log".
    // A failure keeps the text in memory and stays pending with its error until a later write
    // succeeds or a new log begins.
    void flush();
    bool hasPendingPersistence() const { return m_lastWriteError.has_value(); }
    std::optional<PrivateFiles::WriteError> lastWriteError() const { return m_lastWriteError; }
    // Writes the log again when its last write failed; nothing pending is success.
    [[nodiscard]] std::expected<void, PrivateFiles::WriteError> retryPendingWrite();
    // Keeps the newest 100 operation logs by modification date, in the background.
    void pruneOperationLogs();
    // Blocks until every file write asked for so far is done: for clearing and for tests.
    void waitForFiles() { m_files.waitUntilIdle(); }

    // The live log for no id or the current operation's; otherwise that operation's retained
    // file (empty when it is gone), with the id as generation, complete.
    LogText logText(const std::optional<QUuid> &operationID) const;
    bool hasRetainedLog(const QUuid &operationID) const;
    // The same, asked on the file queue after every write queued before: an operation's log
    // exists from its begin on, whenever the queue gets to create it.
    QFuture<bool> retainedLogExists(const QUuid &operationID) const;
    // Whether that file can be read, asked the same way: a pipe, a folder, a device, a file too
    // large for a log or one the system does not let us read is not a log, and "missing" is
    // only a log that is not there.
    QFuture<std::expected<void, OwnFiles::ReadError>> checkRetainedLog(
            const QUuid &operationID) const;
    // An operation's retained file as bytes, read on the file queue after every write asked
    // for before; empty when it is gone.
    QFuture<QByteArray> readRetainedLog(const QUuid &operationID) const;
    // The same file opened instead, for a reader that takes it a piece at a time; none when gone.
    QFuture<std::optional<OwnFiles::OpenFile>> openRetainedLog(const QUuid &operationID) const;
    // What the log readers count in the whole live text, kept as it arrived.
    RunLogLines::Summary liveSummary() const { return m_log.summary(); }
    // The summary of an operation's whole log when it is at hand: the live log's, or that of a
    // log finished since start. A retained log read from its file is remembered too.
    std::optional<RunLogLines::Summary> knownSummary(const QUuid &operationID) const;
    void rememberSummary(const QUuid &operationID, const RunLogLines::Summary &summary);

    // A whole log filtered for a read: the live log by its generation and UTF-8 length, a
    // retained one by its operation (and a length of -1). An agent that asks for the failures
    // again, as agents poll, is answered without the log being read and filtered again.
    struct FilteredKey
    {
        QUuid log;
        qint64 byteCount = -1;
        RunLogFilters filters;
        bool operator==(const FilteredKey &) const = default;
    };
    std::optional<QString> knownFilteredText(const FilteredKey &key) const;
    // Keeps the newest few, and none beyond a bound: a filter that kept most of a large log
    // is cheaper to run again than to hold.
    void rememberFilteredText(const FilteredKey &key, const QString &text);
    // The logs folder, created when missing.
    [[nodiscard]] std::expected<QString, PrivateFiles::WriteError> logsDirectory() const;
    // Bytes of the regular files under the logs folder, hidden ones left out; 0 when unreadable.
    qint64 storageByteCount() const;
    // Removes "last-run.log" and the operation logs and empties the text; refused while a log
    // is open. "operations.json" is the operation history's to remove.
    [[nodiscard]] std::expected<void, RunHistoryError> clearLogs();

    static QString header(const RunnerConfiguration &configuration, const QDateTime &startedAt);

Q_SIGNALS:
    void textChanged(const QString &text);
    void lineCountChanged(qint64 lineCount);
    void diagnosticsChanged(const QList<BuildDiagnostic> &diagnostics);
    void isCompleteChanged(bool isComplete);
    // hasPendingPersistence or lastWriteError changed.
    void persistenceStateChanged();

private:
    void reset(const RunnerConfiguration *configuration);
    void appendText(QStringView piece);
    // Output held back as the possible start of a header goes in before whatever comes next.
    void releaseHeldOutput();
    void ingestLine(QStringView line);
    // Tells observers what one change did.
    void publish(qint64 lineCountBefore, qsizetype diagnosticCountBefore);
    void setWriteError(std::optional<PrivateFiles::WriteError> error);

    AppPaths m_paths;
    Clock m_clock;
    RunLogText m_log;
    QList<BuildDiagnostic> m_diagnostics;
    QSet<BuildDiagnostic> m_seenDiagnostics;
    QUuid m_generation;
    std::optional<QUuid> m_currentOperationID;
    bool m_isComplete = true;
    RunLogText::LineHandler m_lineHandler;
    StageHeaderMarks m_outputMarks;
    QHash<QUuid, RunLogLines::Summary> m_summaries;
    QList<QUuid> m_summaryOrder;
    // Newest first.
    QList<std::pair<FilteredKey, QString>> m_filteredTexts;
    std::optional<PrivateFiles::WriteError> m_lastWriteError;
    // "last-run.log" holds the text as it is (read from there, or written without an operation).
    bool m_isTextOnDisk = false;
    // Destroyed first of all: it writes what is still queued while the rest lives. Reads go
    // through it too, in order with the writes.
    mutable RunLogFiles m_files;
};
