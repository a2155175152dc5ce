/*
 * Checks RunLogStore, which keeps the live text of a run log, counts its lines, parses its
 * diagnostics, and writes the text to a last-run log and, once an operation has begun, to a log of
 * that operation. Each test gets a store over a fresh temporary directory with a fixed clock,
 * appends text in pieces, and then checks the text, counts, signals or files. finish() follows the
 * order used at the end of a run: mark complete, flush, prune, then wait for the store's file work
 * before any file is read. Further tests cover header escaping, stage headers that output cannot
 * forge, the character cap, pruning, retained logs, clearing, restart and storage size.
 */
#include "Commands/RunLogQueries.h"
#include "Models/JsonTextForms.h"
#include "Services/RunLogStore.h"
#include "TestPrinting.h"
#include "support/ConfigurationFixtures.h"
#include "support/CoroutineTest.h"
#include "support/OperationFixtures.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

using OperationFixtures::readFile;
using OperationFixtures::writeFile;

class TestRunLogStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void headerAndStageHeader();
    void storedNamesCannotForgeLogLines();
    void outputCannotForgeAStageHeader_data();
    void outputCannotForgeAStageHeader();
    void linesEndAtCarriageReturnLineFeedOnce();
    void distinctDiagnosticsInOrderOfAppearance();
    void observersAreToldOncePerPiece();
    void truncationAtTheCap();
    void finishingWithoutAnOperationWritesOnlyTheLastRunLog();
    void finishingAnOperationWritesItsOwnLog();
    void anOperationLogFollowsItsTextAsItGrows();
    void aLogFileRemovedMidRunIsWrittenWholeAtTheFinish();
    void eachFlushWritesTheTextAsItStands();
    void flushingAgainLeavesNoSecondName();
    void pruningKeepsTheNewestHundred_data();
    void pruningKeepsTheNewestHundred();
    void retainedLogs();
    void clearingIsRefusedWhileALogIsOpen();
    void clearingAfterAFinish();
    void restartReadsTheLastLogBack();
    void storageCountsRegularFilesOnly();
    void byteOffsetsOfTheLiveText();

private:
    // Every path the store uses, and that the tests check, is rooted in the per-test temporary
    // directory.
    AppPaths paths() const { return AppPaths(m_dir->path()); }
    std::unique_ptr<RunLogStore> makeStore(qint64 cap = RunLogText::defaultMaximumCharacterCount)
    {
        // The clock always returns m_now, so the header's Started line is the same in every run of
        // the test.
        return std::make_unique<RunLogStore>(paths(), cap, nullptr, [this] { return m_now; });
    }
    static void finish(RunLogStore &store)
    {
        // Complete is set before the flush so that the log is written as finished. waitForFiles
        // comes last, so files are read only after the store's queued work, pruning included, is
        // done.
        store.setComplete(true);
        store.flush();
        store.pruneOperationLogs();
        store.waitForFiles();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QDateTime m_now;
};

void TestRunLogStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The 400 milliseconds let headerAndStageHeader check that the Started line is written to
    // whole seconds.
    m_now = QDateTime(QDate(2026, 1, 31), QTime(12, 0, 0, 400), Qt::UTC);
}

void TestRunLogStore::headerAndStageHeader()
{
    auto store = makeStore();
    const RunnerConfiguration configuration
            = ConfigurationFixtures::configuration(QStringLiteral("Sample Debug"));
    const QUuid operation = QUuid::createUuid();
    // begin makes the operation id both the generation and the current operation, and leaves the
    // log incomplete.
    store->begin(operation, configuration);
    QCOMPARE(store->generation(), operation);
    QCOMPARE(store->currentOperationID(), std::optional(operation));
    QVERIFY(!store->isComplete());
    store->beginStage(RunnerOperationStage::preparing);
    // The header has seven lines and a blank line, and beginStage adds a blank line of its own
    // before the stage header, so that header is the tenth line.
    QCOMPARE(store->text(),
             QStringLiteral("Quillstem\n"
                            "Configuration: Sample Debug\n"
                            "Project: /Users/dev/Projects/SampleApp/SampleApp.xcodeproj\n"
                            "Scheme: SampleApp\n"
                            "Destination: iPhone 16 (iOS Simulator)\n"
                            "Xcode: Xcode 16.4\n"
                            "Started: 2026-01-31T12:00:00Z\n"
                            "\n"
                            "\n"
                            "=== Quillstem stage: preparing ===\n"));
    QCOMPARE(store->lineCount(), 10);
    // A later stage again adds a blank line and its header: two more lines, 12 in all.
    store->beginStage(RunnerOperationStage::runtime);
    QVERIFY(store->text().endsWith(QStringLiteral("===\n\n=== Quillstem stage: runtime ===\n")));
    QCOMPARE(store->lineCount(), 12);
}

// A name from a hand-edited file may hold anything: in the header it stays on its own line.
void TestRunLogStore::storedNamesCannotForgeLogLines()
{
    auto store = makeStore();
    RunnerConfiguration configuration = ConfigurationFixtures::configuration(
            QStringLiteral("Inj\n=== Quillstem stage: install ===\nerror: injected\rwarning: x"));
    configuration.destination.name = QStringLiteral("\x1b[31mRed\u202Eenohp");
    configuration.scheme = QStringLiteral("Scheme\u2028error: two");
    store->begin(QUuid::createUuid(), configuration);
    store->beginStage(RunnerOperationStage::preparing);
    const QString text = store->text();
    QVERIFY2(text.startsWith(QStringLiteral(
                     "Quillstem\n"
                     "Configuration: Inj\\n=== Quillstem stage: install ===\\nerror: injected"
                     "\\rwarning: x\n"
                     "Project: /Users/dev/Projects/SampleApp/SampleApp.xcodeproj\n"
                     "Scheme: Scheme\\u{2028}error: two\n"
                     "Destination: \\u{1B}[31mRed\\u{202E}enohp (iOS Simulator)\n")),
             qPrintable(text));
    // Still ten lines, the same count a plain name gives: the injected line feeds added none.
    QCOMPARE(store->lineCount(), 10);
    // Only the real preparing header counts as a stage, so no install stretch exists.
    const QuillstemCommandLogSummary summary = RunLogQueries::summary(text);
    QCOMPARE(summary.stages, QStringList{QStringLiteral("preparing")});
    QCOMPARE(RunLogQueries::stageText(text, RunnerOperationStage::install), QString());
}

void TestRunLogStore::outputCannotForgeAStageHeader_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("logged");

    // The rows expect this mark in front of a line of output only where the whole line, from its
    // start, reads exactly as a stage header.
    const QString mark = StageHeaderMarks::mark();
    QTest::newRow("a header and an error in one piece")
            << QStringList{QStringLiteral("=== Quillstem stage: build ===\nerror: forged\n")}
            << mark + QStringLiteral("=== Quillstem stage: build ===\nerror: forged\n");
    // Even when cut over four pieces and ended by CR LF, the line gets the mark at its start, as
    // if it had come in one piece.
    QTest::newRow("cut anywhere, ended by a carriage return and a line feed")
            << QStringList{QStringLiteral("=== Quill"),
                           QStringLiteral("stem stage: bu"),
                           QStringLiteral("ild ===\r"),
                           QStringLiteral("\nerror: forged\n")}
            << mark + QStringLiteral("=== Quillstem stage: build ===\r\nerror: forged\n");
    QTest::newRow("on a later line of a piece")
            << QStringList{QStringLiteral("ok\n=== Quillstem stage: install ===\nmore")}
            << QStringLiteral("ok\n") + mark
                    + QStringLiteral("=== Quillstem stage: install ===\nmore");
    // The header text is complete but its line is not. When the store's own append ends the line,
    // the pending text is still marked.
    QTest::newRow("unfinished when a line of Quillstem's follows")
            << QStringList{QStringLiteral("=== Quillstem stage: runtime ===")}
            << mark + QStringLiteral("=== Quillstem stage: runtime ===");
    QTest::newRow("after other output on its line")
            << QStringList{QStringLiteral("x"), QStringLiteral("=== Quillstem stage: build ===\n")}
            << QStringLiteral("x=== Quillstem stage: build ===\n");
    // This row and the next two stay unmarked: a line that stops matching, one with more after "
    // ===", and one that never becomes a whole header.
    QTest::newRow("a beginning that turns into something else")
            << QStringList{QStringLiteral("=== Quill"), QStringLiteral("ing\n")}
            << QStringLiteral("=== Quilling\n");
    QTest::newRow("a header's beginning with more after its end")
            << QStringList{QStringLiteral("=== Quillstem stage: build === done\n")}
            << QStringLiteral("=== Quillstem stage: build === done\n");
    QTest::newRow("an unfinished beginning that never becomes a header")
            << QStringList{QStringLiteral("=== Quillstem stage: bui")}
            << QStringLiteral("=== Quillstem stage: bui");
}

// A tool's or the app's output may print a line exactly like a stage header: only the headers
// the store writes itself stage the log, live and in its file.
void TestRunLogStore::outputCannotForgeAStageHeader()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, logged);
    auto store = makeStore();
    const QUuid operation = QUuid::createUuid();
    store->begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store->beginStage(RunnerOperationStage::preparing);
    const QString before = store->text();
    for (const QString &piece : pieces)
        store->appendOutput(piece);
    // The store's own text ends whatever output line is pending, which settles the rows whose
    // header-like line had no line feed.
    store->append(u"\nours\n");

    QCOMPARE(store->text(), before + logged + QStringLiteral("\nours\n"));
    const QuillstemCommandLogSummary summary = RunLogQueries::summary(store->text());
    QCOMPARE(summary.stages, QStringList{QStringLiteral("preparing")});
    // The forged error lies inside the preparing stretch, so counting that stretch alone finds
    // every error in the whole log.
    QCOMPARE(RunLogQueries::summary(
                     RunLogQueries::stageText(store->text(), RunnerOperationStage::preparing))
                     .errorCount,
             summary.errorCount);
    for (const RunnerOperationStage stage : {RunnerOperationStage::build,
                                             RunnerOperationStage::install,
                                             RunnerOperationStage::runtime})
        QCOMPARE(RunLogQueries::stageText(store->text(), stage), QString());
    // The file must hold exactly the live text, marks included.
    finish(*store);
    QCOMPARE(readFile(store->operationLogFilePath(operation)), store->text().toUtf8());
}

void TestRunLogStore::linesEndAtCarriageReturnLineFeedOnce()
{
    auto store = makeStore();
    // CR LF inside one piece ends one line; the b after it is unfinished and not yet counted.
    store->append(u"a\r\nb");
    QCOMPARE(store->lineCount(), 1);
    store->append(u"\n");
    QCOMPARE(store->lineCount(), 2);
    // Split between two pieces, CR and LF still end one line.
    store->append(u"c\r");
    store->append(u"\nd\n");
    QCOMPARE(store->lineCount(), 4);
    QCOMPARE(store->text(), QStringLiteral("a\r\nb\nc\r\nd\n"));
}

void TestRunLogStore::distinctDiagnosticsInOrderOfAppearance()
{
    auto store = makeStore();
    const QString error
            = QStringLiteral("/Users/dev/App/View.swift:42:17: error: cannot find 'x' in scope\n");
    store->append(QStringLiteral("Compiling\n") + error);
    store->append(error);
    store->append(
            QStringLiteral("/Users/dev/App/View.swift:43:17: error: cannot find 'x' in scope\n"));
    store->append(QStringLiteral("warning: unpaired"));
    QCOMPARE(store->diagnostics().size(), 2);
    // Diagnostics keep the order in which their lines arrived.
    QCOMPARE(store->diagnostics().at(0).line, std::optional<qint64>(42));
    QCOMPARE(store->diagnostics().at(1).line, std::optional<qint64>(43));
    // The unfinished last line is not parsed until its line ends.
    store->append(u" bracket\n");
    QCOMPARE(store->diagnostics().size(), 3);
    QCOMPARE(store->diagnostics().at(2).message, QStringLiteral("unpaired bracket"));
}

void TestRunLogStore::observersAreToldOncePerPiece()
{
    auto store = makeStore();
    QSignalSpy text(store.get(), &RunLogStore::textChanged);
    QSignalSpy lines(store.get(), &RunLogStore::lineCountChanged);
    QSignalSpy diagnostics(store.get(), &RunLogStore::diagnosticsChanged);
    // Four lines in one append give one signal of each kind, and lineCountChanged carries the new
    // count, 4.
    store->append(u"one\ntwo\nerror: three\nerror: four\n");
    QCOMPARE(text.count(), 1);
    QCOMPARE(text.at(0).at(0).toString(), store->text());
    QCOMPARE(lines.count(), 1);
    QCOMPARE(lines.at(0).at(0).toLongLong(), 4);
    QCOMPARE(diagnostics.count(), 1);
    // Text without a line feed changes the text but adds no line and no diagnostic, so only
    // textChanged fires.
    store->append(u"no line end");
    QCOMPARE(text.count(), 2);
    QCOMPARE(lines.count(), 1);
    QCOMPARE(diagnostics.count(), 1);
    // An empty piece changes nothing and emits nothing.
    store->append(u"");
    QCOMPARE(text.count(), 2);
}

void TestRunLogStore::truncationAtTheCap()
{
    // The cap is 100 characters, and this first append uses 90 of them.
    auto store = makeStore(100);
    store->append(QString(89, QLatin1Char('x')) + QLatin1Char('\n'));
    // Only 10 of these 20 characters fit. A line feed, a blank line and the notice line follow,
    // which makes 4 lines.
    store->append(QStringLiteral("0123456789abcdefghij"));
    QVERIFY(store->didTruncate());
    QCOMPARE(store->text(),
             QString(89, QLatin1Char('x'))
                     + QStringLiteral("\n0123456789\n\n[Quillstem truncated this log after 20 "
                                      "million characters.]\n"));
    QCOMPARE(store->lineCount(), 4);
    const QString truncated = store->text();
    // Once truncated, the log takes nothing more, stage headers included, until the next begin.
    store->beginStage(RunnerOperationStage::runtime);
    store->append(u"more\n");
    QCOMPARE(store->text(), truncated);
    QCOMPARE(store->lineCount(), 4);

    // The next log starts without the cap's mark (its header is never cut).
    store->begin(QUuid::createUuid(), ConfigurationFixtures::configuration(QStringLiteral("App")));
    QVERIFY(!store->didTruncate());
    // A fresh header ends with the Started line and a blank line, hence "Z\n\n".
    QVERIFY(store->text().endsWith(QStringLiteral("Z\n\n")));
}

void TestRunLogStore::finishingWithoutAnOperationWritesOnlyTheLastRunLog()
{
    auto store = makeStore();
    store->append(u"after a restart\n");
    // With no operation begun there is no operation log, and its folder is not even created.
    finish(*store);
    QCOMPARE(readFile(paths().lastRunLogFile()), QByteArray("after a restart\n"));
    QVERIFY(!QFileInfo::exists(paths().operationLogsFolder()));
}

void TestRunLogStore::finishingAnOperationWritesItsOwnLog()
{
    auto store = makeStore();
    const QUuid operation = QUuid::createUuid();
    store->begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store->append(QString::fromUtf8("caf\xC3\xA9\n"));
    finish(*store);
    const QString operationLog = store->operationLogFilePath(operation);
    // The log is named after the operation's id in Json::formatUuid form.
    QCOMPARE(QFileInfo(operationLog).fileName(),
             Json::formatUuid(operation) + QStringLiteral(".log"));
    QCOMPARE(readFile(operationLog), store->text().toUtf8());
    QCOMPARE(readFile(paths().lastRunLogFile()), store->text().toUtf8());
    // 0x0077 covers the group and other bits of QFileDevice::Permissions, so only the owner may
    // read or write the log and the logs folder.
    QCOMPARE(QFileInfo(operationLog).permissions() & 0x0077, QFile::Permissions());
    QCOMPARE(QFileInfo(paths().logsFolder()).permissions() & 0x0077, QFile::Permissions());
}

void TestRunLogStore::anOperationLogFollowsItsTextAsItGrows()
{
    auto store = makeStore();
    const QUuid operation = QUuid::createUuid();
    store->begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    const QString file = store->operationLogFilePath(operation);
    // Written as it arrives, not only at the end: a crash loses at most what was still queued.
    store->append(u"Compiling\n");
    // QTRY_COMPARE polls, because the file catches up with the text only after the queued write.
    QTRY_COMPARE(readFile(file), store->text().toUtf8());
    // A surrogate pair cut between two pieces is written whole once its second half is there.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    store->append(smile.first(1));
    store->append(smile.sliced(1) + QStringLiteral(" done\n"));
    QTRY_COMPARE(readFile(file), store->text().toUtf8());
    // A lone high surrogate at the end is written as the whole text would write it.
    store->append(smile.first(1));
    finish(*store);
    QCOMPARE(readFile(file), store->text().toUtf8());
    QCOMPARE(readFile(paths().lastRunLogFile()), store->text().toUtf8());
    // The last-run log gets owner-only permissions as well.
    QCOMPARE(QFileInfo(paths().lastRunLogFile()).permissions() & 0x0077, QFile::Permissions());
}

void TestRunLogStore::aLogFileRemovedMidRunIsWrittenWholeAtTheFinish()
{
    auto store = makeStore();
    const QUuid operation = QUuid::createUuid();
    store->begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store->append(u"before\n");
    // Waiting first means the removal comes after every write queued so far.
    store->waitForFiles();
    QVERIFY(QFile::remove(store->operationLogFilePath(operation)));
    store->append(u"after\n");
    // Both files must hold the whole text, "before" included, not only what was appended after the
    // removal.
    finish(*store);
    QCOMPARE(readFile(store->operationLogFilePath(operation)), store->text().toUtf8());
    QCOMPARE(readFile(paths().lastRunLogFile()), store->text().toUtf8());
}

void TestRunLogStore::eachFlushWritesTheTextAsItStands()
{
    auto store = makeStore();
    const QUuid operation = QUuid::createUuid();
    store->begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store->append(u"one\n");
    // Written by the time flush returns, as the log stands, also while it is open.
    store->flush();
    QCOMPARE(readFile(paths().lastRunLogFile()), store->text().toUtf8());
    QCOMPARE(readFile(store->operationLogFilePath(operation)), store->text().toUtf8());
    store->append(u"two\n");
    store->setComplete(true);
    store->flush();
    QCOMPARE(readFile(paths().lastRunLogFile()), store->text().toUtf8());
    QCOMPARE(readFile(store->operationLogFilePath(operation)), store->text().toUtf8());
    QVERIFY(!store->hasPendingPersistence());
}

void TestRunLogStore::flushingAgainLeavesNoSecondName()
{
    auto store = makeStore();
    const QUuid operation = QUuid::createUuid();
    store->begin(operation, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store->append(u"one\n");
    store->setComplete(true);
    // As at quit, after the run's end wrote it: "last-run.log" is the operation's log already.
    store->flush();
    store->flush();
    store->waitForFiles();
    // Only entries that are files, hidden ones included, are listed here, so any second file name
    // or hidden leftover would show.
    QCOMPARE(QDir(paths().logsFolder()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("last-run.log")});
    QCOMPARE(readFile(paths().lastRunLogFile()), store->text().toUtf8());
}

void TestRunLogStore::pruningKeepsTheNewestHundred_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("kept");
    QTest::newRow("100 logs") << 100 << 100;
    QTest::newRow("101 logs") << 101 << 100;
    QTest::newRow("103 logs") << 103 << 100;
}

void TestRunLogStore::pruningKeepsTheNewestHundred()
{
    QFETCH(int, count);
    QFETCH(int, kept);
    auto store = makeStore();
    // The logs are made by hand, so pruning works on files the store did not write.
    QVERIFY(QDir().mkpath(paths().operationLogsFolder()));
    QList<QUuid> operations;
    const QDateTime base = QDateTime::currentDateTimeUtc().addDays(-1);
    // The oldest modification dates are given to the last-created logs, so that creation order
    // (and the names) cannot be what decides.
    for (int i = 0; i < count; ++i) {
        const QUuid id = QUuid::createUuid();
        operations.append(id);
        QFile file(store->operationLogFilePath(id));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("log\n");
        QVERIFY(file.flush());
        // Log i is i minutes older than the base time, so the first logs created are the newest.
        QVERIFY(file.setFileTime(base.addSecs(-i * 60), QFileDevice::FileModificationTime));
    }
    // With 103 logs, those at i = 100 to 102 are the oldest and are removed, leaving 100.
    store->pruneOperationLogs();
    store->waitForFiles();
    QCOMPARE(QDir(paths().operationLogsFolder()).entryList(QDir::Files).size(), kept);
    for (int i = 0; i < count; ++i)
        QCOMPARE(store->hasRetainedLog(operations.at(i)), i < kept);
}

void TestRunLogStore::retainedLogs()
{
    auto store = makeStore();
    const QUuid finished = QUuid::createUuid();
    store->begin(finished, ConfigurationFixtures::configuration(QStringLiteral("App")));
    store->append(u"first run\n");
    finish(*store);
    const QString firstText = store->text();

    const QUuid running = QUuid::createUuid();
    store->begin(running, ConfigurationFixtures::configuration(QStringLiteral("App")));
    // With no id asked for, logText gives the live log; this is the same answer as asking for the
    // running id, and the log is not yet complete.
    const RunLogStore::LogText live = store->logText(std::nullopt);
    QCOMPARE(live, (RunLogStore::LogText{store->text(), running, running, false}));
    QCOMPARE(store->logText(running), live);
    // A finished operation is read back from its file with its own text and marked complete.
    QCOMPARE(store->logText(finished), (RunLogStore::LogText{firstText, finished, finished, true}));
    QVERIFY(store->hasRetainedLog(running));
    QVERIFY(store->hasRetainedLog(finished));

    // A pruned log answers empty, under its own id, complete.
    QVERIFY(QFile::remove(store->operationLogFilePath(finished)));
    QCOMPARE(store->logText(finished), (RunLogStore::LogText{QString(), finished, finished, true}));
    QVERIFY(!store->hasRetainedLog(finished));
}

void TestRunLogStore::clearingIsRefusedWhileALogIsOpen()
{
    auto store = makeStore();
    const QUuid first = QUuid::createUuid();
    store->begin(first, ConfigurationFixtures::configuration(QStringLiteral("App")));
    finish(*store);
    store->begin(QUuid::createUuid(), ConfigurationFixtures::configuration(QStringLiteral("App")));
    const QString text = store->text();
    // An operation has begun and not finished, so clearing is refused with operationInProgress.
    const auto cleared = store->clearLogs();
    QVERIFY(!cleared);
    QCOMPARE(cleared.error(), RunHistoryError::operationInProgress());
    // The refusal touches nothing: both files and the live text remain.
    QVERIFY(QFileInfo::exists(paths().lastRunLogFile()));
    QVERIFY(QFileInfo::exists(store->operationLogFilePath(first)));
    QCOMPARE(store->text(), text);
}

void TestRunLogStore::clearingAfterAFinish()
{
    auto store = makeStore();
    store->begin(QUuid::createUuid(), ConfigurationFixtures::configuration(QStringLiteral("App")));
    store->append(u"error: boom\n");
    finish(*store);
    // The operations file is written so the test can show that clearing keeps it.
    QVERIFY(writeFile(paths().operationsFile(), "[]"));
    const QUuid generation = store->generation();
    QSignalSpy text(store.get(), &RunLogStore::textChanged);

    // Clearing deletes the last-run log and the whole operation logs folder, but not the
    // operations file.
    QVERIFY_EXPECTED(store->clearLogs());
    QVERIFY(!QFileInfo::exists(paths().lastRunLogFile()));
    QVERIFY(!QFileInfo::exists(paths().operationLogsFolder()));
    QVERIFY(QFileInfo::exists(paths().operationsFile()));
    // The live log is reset to an empty, complete log with no operation and a new generation,
    // announced by one textChanged.
    QCOMPARE(store->text(), QString());
    QCOMPARE(store->lineCount(), 0);
    QVERIFY(store->diagnostics().isEmpty());
    QVERIFY(store->generation() != generation);
    QVERIFY(!store->currentOperationID());
    QVERIFY(store->isComplete());
    QCOMPARE(text.count(), 1);
}

void TestRunLogStore::restartReadsTheLastLogBack()
{
    QUuid generation;
    QString text;
    {
        // The first store is destroyed before the second is made, as across a quit and relaunch.
        auto store = makeStore();
        store->begin(QUuid::createUuid(),
                     ConfigurationFixtures::configuration(QStringLiteral("App")));
        store->append(u"warning: careful\r\nunfinished");
        finish(*store);
        generation = store->generation();
        text = store->text();
    }
    auto store = makeStore();
    // The new store takes the last-run log as its text.
    QCOMPARE(store->text(), text);
    QVERIFY(!store->currentOperationID());
    QVERIFY(store->isComplete());
    QVERIFY(store->generation() != generation);
    // Nine lines: eight from the header and its blank line, and one ended by "\r\n". "unfinished"
    // has no line feed and is not counted.
    QCOMPARE(store->lineCount(), 9);
    // Diagnostics are parsed again from the text read back, which gives the one warning.
    QCOMPARE(store->diagnostics().size(), 1);
    QCOMPARE(store->diagnostics().constFirst().message, QStringLiteral("careful"));
    // Finishing after a restart writes only "last-run.log".
    QCOMPARE(store->logText(std::nullopt).operationID, std::nullopt);
}

void TestRunLogStore::storageCountsRegularFilesOnly()
{
    auto store = makeStore();
    // With no log files yet, the count is 0.
    QCOMPARE(store->storageByteCount(), 0);
    QVERIFY(store->logsDirectory().has_value());
    QCOMPARE(*store->logsDirectory(), paths().logsFolder());
    QVERIFY(writeFile(paths().lastRunLogFile(), QByteArray(10, 'a')));
    QVERIFY(writeFile(paths().operationsFile(), QByteArray(20, 'b')));
    QVERIFY(QDir().mkpath(paths().operationLogsFolder()));
    QVERIFY(writeFile(paths().operationLogsFolder() + QStringLiteral("/A.log"),
                      QByteArray(30, 'c')));
    QVERIFY(writeFile(paths().logsFolder() + QStringLiteral("/.hidden"), QByteArray(1000, 'd')));
    QVERIFY(QFile::link(paths().lastRunLogFile(),
                        paths().logsFolder() + QStringLiteral("/link.log")));
    // 10 + 20 + 30 = 60. Neither the 1000-byte hidden file nor the symbolic link to the last-run
    // log is counted.
    QCOMPARE(store->storageByteCount(), 60);
}

void TestRunLogStore::byteOffsetsOfTheLiveText()
{
    auto store = makeStore();
    // The text opens with a three-byte UTF-8 character, so offset 3 lands just after it.
    store->append(QString::fromUtf8("\xE2\x80\x98quoted\xE2\x80\x99\n"));
    QCOMPARE(store->utf8ByteCount(), store->text().toUtf8().size());
    QCOMPARE(store->textFromUtf8Offset(3), QString::fromUtf8("quoted\xE2\x80\x99\n"));
    // Offset 1 lands inside that character, and its two remaining bytes each decode to a
    // replacement character.
    QCOMPARE(store->textFromUtf8Offset(1),
             QString(2, QChar::ReplacementCharacter) + QStringLiteral("quoted")
                     + QString::fromUtf8("\xE2\x80\x99\n"));
    // Clearing also resets the byte count to 0.
    QVERIFY_EXPECTED(store->clearLogs());
    QCOMPARE(store->utf8ByteCount(), 0);
}

QS_REGISTER_TEST(TestRunLogStore);
#include "tst_RunLogStore.moc"
