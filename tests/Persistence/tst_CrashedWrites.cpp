/*
 * Starts a separate writer process, kills it with SIGKILL while it keeps writing, and checks that
 * what it left on disk is whole. The child prints a write number on its own line after each write;
 * only complete lines are read, so a number cut off by the kill is never counted. For the
 * operation history the file must be the last announced write or the one after it; for an
 * operation log it must be its header followed by every line in order.
 */
#include "support/GuardedTest.h"
#include "support/OperationFixtures.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <optional>

namespace {

using OperationFixtures::readFile;

// The highest write number in the child's complete lines.
qint64 lastAnnounced(const QByteArray &output)
{
    // Lines that do not parse as an integer, such as the empty piece after the last newline, are
    // skipped; the result is the largest number found, or 0 when there is none.
    qint64 last = 0;
    for (const QByteArray &line : output.split('\n')) {
        bool ok = false;
        const qint64 write = line.toLongLong(&ok);
        if (ok)
            last = std::max(last, write);
    }
    return last;
}

// Starts the writer, kills it with SIGKILL once it announced `writes` writes on disk and
// returns the last one it announced before it died; none when it never got that far.
std::optional<qint64> killWriterAfter(const QStringList &arguments, qint64 writes)
{
    QProcess writer;
    // The child's standard error goes straight to ours; only standard output is read here.
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start(QStringLiteral(QUILLSTEM_PERSISTENCE_WRITER), arguments);
    if (!writer.waitForStarted(QuillstemTest::hangBoundMs(10000)))
        return std::nullopt;
    QByteArray output;
    // Only output up to the last newline counts: for "1\n2\n3" the cut is "1\n2\n" and the result
    // 2, since "3" may be the start of a longer number.
    while (lastAnnounced(output.left(output.lastIndexOf('\n') + 1)) < writes) {
        // No output within the bound counts as never getting there: the child is killed and no
        // value is returned.
        if (!writer.waitForReadyRead(QuillstemTest::hangBoundMs(20000))) {
            writer.kill();
            writer.waitForFinished();
            return std::nullopt;
        }
        output += writer.readAllStandardOutput();
    }
    // It goes on writing: the kill lands in whatever it is doing.
    ::kill(pid_t(writer.processId()), SIGKILL);
    writer.waitForFinished(QuillstemTest::hangBoundMs(10000));
    output += writer.readAllStandardOutput();
    // The output is read again after its death, so the result can exceed `writes` by whatever
    // arrived meanwhile.
    return lastAnnounced(output.left(output.lastIndexOf('\n') + 1));
}

} // namespace

class TestCrashedWrites : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void theHistoryIsThePreviousOrTheNewOne_data();
    void theHistoryIsThePreviousOrTheNewOne();
    void anOperationLogKeepsEveryLineWritten_data();
    void anOperationLogKeepsEveryLineWritten();
};

void TestCrashedWrites::theHistoryIsThePreviousOrTheNewOne_data()
{
    QTest::addColumn<qint64>("writes");
    QTest::newRow("killed after the first write") << qint64(1);
    QTest::newRow("killed after 5 writes") << qint64(5);
    QTest::newRow("killed after 25 writes") << qint64(25);
}

void TestCrashedWrites::theHistoryIsThePreviousOrTheNewOne()
{
    QFETCH(qint64, writes);
    QTemporaryDir folder;
    const std::optional<qint64> announced
            = killWriterAfter({QStringLiteral("history"), folder.path()}, writes);
    QVERIFY(announced);
    // A single read can bring several lines, so the announced count may be above the one asked
    // for.
    QVERIFY(*announced >= writes);

    // Whole and readable: the last write announced, or the one that ended before the kill
    // could be announced.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(
            readFile(folder.filePath(QStringLiteral("Logs/operations.json"))), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The history is expected to hold 100 entries whatever the number of writes, the first
    // carrying the message of the write that produced the file.
    QCOMPARE(document.array().size(), 100);
    const QString message
            = document.array().at(0).toObject().value(QStringLiteral("message")).toString();
    // The next write may have ended on disk before the kill stopped its announcement, so one more
    // is accepted.
    QVERIFY2(message == QStringLiteral("write %1").arg(*announced)
                     || message == QStringLiteral("write %1").arg(*announced + 1),
             qPrintable(QStringLiteral("%1 after write %2").arg(message).arg(*announced)));
}

void TestCrashedWrites::anOperationLogKeepsEveryLineWritten_data()
{
    QTest::addColumn<qint64>("writes");
    QTest::newRow("killed after the first line") << qint64(1);
    QTest::newRow("killed after 50 lines") << qint64(50);
}

void TestCrashedWrites::anOperationLogKeepsEveryLineWritten()
{
    QFETCH(qint64, writes);
    QTemporaryDir folder;
    // A fresh id names the log, found as the id in upper case without braces under
    // Logs/Operations.
    const QUuid operation = QUuid::createUuid();
    const std::optional<qint64> announced = killWriterAfter(
            {QStringLiteral("log"), folder.path(), operation.toString(QUuid::WithoutBraces)},
            writes);
    QVERIFY(announced);

    // Its header, then every line in order, up to the last one announced or the one after it.
    const QString log = QString::fromUtf8(readFile(
            folder.filePath(QStringLiteral("Logs/Operations/%1.log")
                                    .arg(operation.toString(QUuid::WithoutBraces).toUpper()))));
    QVERIFY2(log.startsWith(QStringLiteral("Quillstem\nConfiguration: App\n")),
             qPrintable(log.left(200)));
    const QStringList lines
            = log.sliced(log.indexOf(QStringLiteral("\nline ")) + 1).split(QLatin1Char('\n'));
    QCOMPARE(lines.constLast(), QString());
    // The trailing empty piece is not a line.
    const qsizetype written = lines.size() - 1;
    QVERIFY2(written == *announced || written == *announced + 1,
             qPrintable(QStringLiteral("%1 lines after write %2").arg(written).arg(*announced)));
    // Lines must be numbered from 1 with no gap, so none is lost or out of order.
    for (qsizetype i = 0; i < written; ++i)
        QCOMPARE(lines.at(i), QStringLiteral("line %1").arg(i + 1));
}

QS_REGISTER_TEST(TestCrashedWrites);
#include "tst_CrashedWrites.moc"
