#include "support/CoroutineTest.h"
#include "support/GuardedTest.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// A test executable of ours that dies of a signal: one line says which signal ended which test
// function, it dies of that signal at once, and the processes it started go with it, whether the
// signal came from within (a write nobody reads, an abort) or its parent went (a wrapper killed
// at a timeout). One that hangs until Qt Test's watchdog ends it first says where its main thread
// waited.
class TestFatalSignals : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void aTestThatDiesSaysSoOnceAndLeavesNoChild_data();
    void aTestThatDiesSaysSoOnceAndLeavesNoChild();
};

void TestFatalSignals::aTestThatDiesSaysSoOnceAndLeavesNoChild_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("parentKilled");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("line");
    // Where the main thread was, said before that line; empty where nothing is said of it.
    QTest::addColumn<QString>("mainThreadIn");
    QTest::newRow("a write to a pipe nobody reads")
            << "writesToAPipeNobodyReads" << false << int(SIGPIPE)
            << "Received signal 13 (SIGPIPE) in DyingTest::writesToAPipeNobodyReads(the only row)"
            << QString();
    QTest::newRow("an abort") << "aborts" << false << int(SIGABRT)
                              << "Received signal 6 (SIGABRT) in DyingTest::aborts()" << QString();
    QTest::newRow("its parent killed")
            << "waitsForEver" << true << int(SIGTERM)
            << "Received signal 15 (SIGTERM) in DyingTest::waitsForEver()" << QString();
    QTest::newRow("hung until Qt Test's watchdog")
            << "hangsUntilTheWatchdog" << false << int(SIGABRT)
            << "Received signal 6 (SIGABRT) in DyingTest::hangsUntilTheWatchdog()"
            << "pause";
}

void TestFatalSignals::aTestThatDiesSaysSoOnceAndLeavesNoChild()
{
    QFETCH(QString, function);
    QFETCH(bool, parentKilled);
    QFETCH(int, signal);
    QFETCH(QString, line);
    QFETCH(QString, mainThreadIn);

    // With its parent killed, the probe runs below a shell, as a test does below its wrappers;
    // its own output goes to files the test reads afterwards.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString out = folder.filePath(QStringLiteral("out"));
    const QString err = folder.filePath(QStringLiteral("err"));
    QProcess probe;
    if (!mainThreadIn.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QTEST_FUNCTION_TIMEOUT"), QStringLiteral("1000"));
        probe.setProcessEnvironment(environment);
    }
    if (parentKilled) {
        probe.setProgram(QStringLiteral("sh"));
        probe.setArguments({QStringLiteral("-c"),
                            QStringLiteral("\"$0\" \"$1\" >\"$2\" 2>\"$3\"; exit 0"),
                            QStringLiteral(QUILLSTEM_DYING_TEST_PROBE),
                            function,
                            out,
                            err});
    } else {
        probe.setProgram(QStringLiteral(QUILLSTEM_DYING_TEST_PROBE));
        probe.setArguments({function});
        probe.setStandardOutputFile(out);
        probe.setStandardErrorFile(err);
    }
    QSignalSpy finished(&probe, &QProcess::finished);
    probe.start();
    QVERIFY(probe.waitForStarted());
    qint64 child = 0;
    qint64 itself = 0;
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 QFile printed(out);
                 if (!printed.open(QIODevice::ReadOnly))
                     return false;
                 const QRegularExpressionMatch match
                         = QRegularExpression(QStringLiteral("child (\\d+) of (\\d+)\n"))
                                   .match(QString::fromUtf8(printed.readAll()));
                 child = match.captured(1).toLongLong();
                 itself = match.captured(2).toLongLong();
                 return child > 0 && itself > 0;
             }),
             "the probe never started its child");
    if (parentKilled)
        ::kill(pid_t(probe.processId()), SIGKILL);
    // It may have ended while the line above was looked for.
    QVERIFY(!finished.isEmpty() || finished.wait(QuillstemTest::hangBoundMs(20000)));
    if (!parentKilled) {
        QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
        QCOMPARE(probe.exitCode(), signal);
    }

    QVERIFY2(QuillstemTest::waitUntil([&] { return ProcessGuard::hasEnded(itself); }),
             "the probe still runs");
    QVERIFY2(QuillstemTest::waitUntil([&] { return ProcessGuard::hasEnded(child); }),
             "its child still runs");
    QFile said(err);
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 return said.open(QIODevice::ReadOnly) && said.readAll().contains('\n');
             }),
             "nothing was said");
    said.seek(0);
    const QStringList lines = QString::fromUtf8(said.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList received = lines.filter(QStringLiteral("Received signal"));
    QCOMPARE(received, QStringList{line});
    const qsizetype stackStart = lines.indexOf(QStringLiteral("The main thread was at:"));
    const qsizetype receivedAt = lines.indexOf(line);
    if (mainThreadIn.isEmpty()) {
        QCOMPARE(stackStart, -1);
    } else {
        QVERIFY2(stackStart >= 0 && stackStart < receivedAt, qPrintable(lines.join(u'\n')));
        const QStringList stack = lines.mid(stackStart + 1, receivedAt - stackStart - 1);
        QVERIFY2(!stack.filter(mainThreadIn).isEmpty(), qPrintable(lines.join(u'\n')));
    }
}

QS_REGISTER_TEST(TestFatalSignals);
#include "tst_FatalSignals.moc"
