/*
 * Checks the operation-history commands: listOperations, showOperation, readLog and the errors
 * they return. Operations go straight into the fixture's operation store through
 * OperationHistory's add and completing helpers, and logs are written into its log store. Answers
 * list the newest operation first, which is why the tests prepend IDs. readLog is checked on a
 * live log followed by generation and offset, with stage and summary filters. It is also checked
 * when something other than a readable regular file stands at the log path.
 */
#include "Models/JsonTextForms.h"
#include "OperationHistory.h"
#include "ServiceFixture.h"
#include "support/PlantedEntry.h"
#include "support/TestMain.h"
#include "support/UnprivilegedFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace OperationHistory;

namespace {

// Sets operationID, the field used by showOperation, stopOperation and diagnoseOperation.
QuillstemCommandRequest aboutOperation(QuillstemCommandName command, const std::optional<QUuid> &id)
{
    QuillstemCommandRequest request = ServiceFixture::request(command);
    request.operationID = id;
    return request;
}

// readLog has its own field, logOperationID; leaving it empty sends a request that names no
// operation.
QuillstemCommandRequest logOf(const std::optional<QUuid> &id)
{
    QuillstemCommandRequest request = ServiceFixture::request(QuillstemCommandName::readLog);
    request.logOperationID = id;
    return request;
}

} // namespace

class TestHistoryCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listOperationsLimit_data();
    void listOperationsLimit();
    void listOperationsCarriesNoSummary();
    void showOperation();
    void showOperationRefusals();
    void readLogRefusals_data();
    void readLogRefusals();
    void readLogFollowsTheLiveLog();
    void readLogOfSomethingThatIsNoLog_data();
    void readLogOfSomethingThatIsNoLog();
};

// An absent limit gives 20; zero and negative limits still give one record; 500 asks for more than
// the 25 stored, so all 25 come back.
void TestHistoryCommands::listOperationsLimit_data()
{
    QTest::addColumn<std::optional<qint64>>("limit");
    QTest::addColumn<int>("count");
    QTest::newRow("absent") << std::optional<qint64>() << 20;
    QTest::newRow("0") << std::optional<qint64>(0) << 1;
    QTest::newRow("negative") << std::optional<qint64>(-7) << 1;
    QTest::newRow("3") << std::optional<qint64>(3) << 3;
    QTest::newRow("500") << std::optional<qint64>(500) << 25;
}

void TestHistoryCommands::listOperationsLimit()
{
    QFETCH(std::optional<qint64>, limit);
    QFETCH(int, count);
    ServiceFixture f;
    const RunnerConfiguration configuration
            = ConfigurationFixtures::configuration(QStringLiteral("App"));
    QList<QUuid> ids;
    // Prepending keeps ids newest first, the order the answer is compared against.
    for (int i = 0; i < 25; ++i)
        ids.prepend(add(f.operationStore,
                        configuration,
                        completing(RunnerOperationOutcome::succeeded, QStringLiteral("Done"))));
    QuillstemCommandRequest request = ServiceFixture::request(QuillstemCommandName::listOperations);
    request.operationLimit = limit;
    const QuillstemCommandResponse response = f.send(request);
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    QCOMPARE(response.operations->size(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(response.operations->at(i).operation.id, ids.at(i));
}

void TestHistoryCommands::listOperationsCarriesNoSummary()
{
    ServiceFixture f;
    // An empty store answers with an empty list, not an absent one.
    QCOMPARE(f.send(QuillstemCommandName::listOperations).operations,
             QList<QuillstemCommandOperationRecord>{});
    const QUuid id = add(f.operationStore,
                         ConfigurationFixtures::configuration(QStringLiteral("App")),
                         completing(RunnerOperationOutcome::failed, QStringLiteral("Nope")));
    QVERIFY(f.logStore.operationLogFilePath(id).size() > 0);
    // The logs folder may not exist yet, and the file cannot be created without it.
    QDir().mkpath(f.logStore.operationLogsDirectory());
    QFile log(f.logStore.operationLogFilePath(id));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("error: x\n");
    log.close();
    const QuillstemCommandResponse response = f.send(QuillstemCommandName::listOperations);
    // The list leaves out log summaries even when a log exists; showOperation includes one for the
    // same operation.
    QVERIFY(!response.operations->first().logSummary);
    QVERIFY(f.send(aboutOperation(QuillstemCommandName::showOperation, id))
                    .operationRecord->logSummary);
}

void TestHistoryCommands::showOperation()
{
    ServiceFixture f;
    const RunnerConfiguration configuration
            = ConfigurationFixtures::configuration(QStringLiteral("App"));
    // A failed build that ended in the build stage with termination status 65.
    const QUuid finished = add(f.operationStore,
                               configuration,
                               completing(RunnerOperationOutcome::failed,
                                          QStringLiteral("Build failed"),
                                          65,
                                          RunnerOperationStage::build),
                               RunnerWorkflowKind::build);
    // Completed, but no log is ever written for it, so its record has no summary.
    const QUuid pruned = add(f.operationStore,
                             configuration,
                             completing(RunnerOperationOutcome::succeeded, QStringLiteral("Done")));
    // Added without a completion, so it is still running.
    const QUuid running = add(f.operationStore, configuration);
    QDir().mkpath(f.logStore.operationLogsDirectory());
    // The same three-line log, 31 + 9 + 11 = 51 bytes, with one error and one warning under the
    // build stage, goes to the finished and the running operation.
    for (const QUuid &id : {finished, running}) {
        QFile log(f.logStore.operationLogFilePath(id));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("=== Quillstem stage: build ===\nerror: a\nwarning: b\n");
    }

    const QuillstemCommandResponse shown
            = f.send(aboutOperation(QuillstemCommandName::showOperation, finished));
    QCOMPARE(outcome(shown), QStringLiteral("ok"));
    QVERIFY(!shown.message);
    const QuillstemCommandOperationRecord &record = *shown.operationRecord;
    QCOMPARE(record.operation.id, finished);
    QCOMPARE(record.operation.kind, QuillstemRequestedOperation::build);
    QCOMPARE(record.configuration->name, QStringLiteral("App"));
    QCOMPARE(record.configuration->xcodeName, QStringLiteral("Xcode 16.4"));
    QCOMPARE(record.state, QStringLiteral("failed"));
    QCOMPARE(record.outcome, QuillstemCommandOutcome::failed);
    QCOMPARE(record.message, QStringLiteral("Build failed"));
    // startedAt comes from OperationHistory; this completion is recorded three seconds after it.
    QCOMPARE(record.completedAt, startedAt.addSecs(3));
    QCOMPARE(record.stages.size(), 5);
    QCOMPARE(record.stages.at(1).stage, QStringLiteral("build"));
    QCOMPARE(record.stages.at(1).outcome, QStringLiteral("failed"));
    // The failing stage has a two-second duration, while the skipped stage after it has none.
    QCOMPARE(record.stages.at(1).duration, 2.0);
    QCOMPARE(record.stages.at(1).terminationStatus, 65);
    QCOMPARE(record.stages.at(2).outcome, QStringLiteral("skipped"));
    QVERIFY(!record.stages.at(2).duration);
    QCOMPARE(record.logSummary,
             (QuillstemCommandLogSummary{4, 51, 1, 1, {QStringLiteral("build")}}));

    QVERIFY(!f.send(aboutOperation(QuillstemCommandName::showOperation, pruned))
                     .operationRecord->logSummary);
    const QuillstemCommandOperationRecord active
            = *f.send(aboutOperation(QuillstemCommandName::showOperation, running)).operationRecord;
    // A running operation gets no summary even though its log exists, and it has no outcome yet.
    QVERIFY(!active.logSummary);
    QVERIFY(!active.outcome);
    QCOMPARE(active.state, QStringLiteral("preparing"));
}

void TestHistoryCommands::showOperationRefusals()
{
    ServiceFixture f;
    // Each of the three commands refuses a request that carries no operation UUID.
    for (QuillstemCommandName command : {QuillstemCommandName::showOperation,
                                         QuillstemCommandName::stopOperation,
                                         QuillstemCommandName::diagnoseOperation})
        QCOMPARE(outcome(f.send(command)),
                 QStringLiteral("invalid_arguments: An operation UUID is required."));

    QStringList newest;
    // Odd indices are completed as stopped, and even ones stay running, shown as "preparing".
    for (int i = 0; i < 6; ++i) {
        const RunnerConfiguration configuration
                = ConfigurationFixtures::configuration(QStringLiteral("Config %1").arg(i));
        const QUuid id
                = add(f.operationStore,
                      configuration,
                      i % 2 ? completing(RunnerOperationOutcome::stopped, QStringLiteral("Stopped"))
                            : nullptr);
        newest.prepend(Json::formatUuid(id)
                       + QStringLiteral(" Config %1 [%2]")
                                 .arg(i)
                                 .arg(i % 2 ? u"stopped"_qs : u"preparing"_qs));
    }
    // Suggestions hold only the five newest: for i = 5 down to 1, with Config 0, the oldest,
    // dropped.
    newest.removeLast();
    const QUuid unknown = QUuid::createUuid();
    const QuillstemCommandResponse response
            = f.send(aboutOperation(QuillstemCommandName::showOperation, unknown));
    QCOMPARE(outcome(response),
             QStringLiteral("operation_not_found: No Quillstem operation matches '")
                     + Json::formatUuid(unknown) + QStringLiteral("'."));
    QCOMPARE(response.error->suggestions, newest);
}

// Rows show that stage names match case-sensitively, that the stage is checked before the
// operation, and that a carriage return is shown escaped. A completed operation without a log gets
// log_not_found. %1 stands for the UUID the request used.
void TestHistoryCommands::readLogRefusals_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");
    QTest::newRow("stage in other case") << "Launch"
                                         << ""
                                         << "invalid_log_stage: Unknown log stage 'Launch'.";
    QTest::newRow("unknown stage before the operation")
            << "linking"
            << "unknown"
            << "invalid_log_stage: Unknown log stage 'linking'.";
    QTest::newRow("a stage with a line break, shown on one line")
            << "bu\r=== Quillstem stage: build ==="
            << ""
            << "invalid_log_stage: Unknown log stage 'bu\\r=== Quillstem stage: build ==='.";
    QTest::newRow("unknown operation")
            << ""
            << "unknown"
            << "operation_not_found: No Quillstem operation matches '%1'.";
    QTest::newRow("log pruned") << ""
                                << "pruned"
                                << "log_not_found: No retained log is available for operation %1.";
}

void TestHistoryCommands::readLogRefusals()
{
    QFETCH(QString, stage);
    QFETCH(QString, operation);
    QFETCH(QString, expected);
    ServiceFixture f;
    const QUuid pruned = add(f.operationStore,
                             ConfigurationFixtures::configuration(QStringLiteral("App")),
                             completing(RunnerOperationOutcome::succeeded, QStringLiteral("Done")));
    // Without a stage or operation in the row, the request carries neither field.
    QuillstemCommandRequest request = logOf(std::nullopt);
    if (!stage.isEmpty())
        request.logStage = stage;
    if (operation == QLatin1String("unknown"))
        request.logOperationID = QUuid::createUuid();
    else if (operation == QLatin1String("pruned"))
        request.logOperationID = pruned;
    const QuillstemCommandResponse response = f.send(request);
    // The placeholder is filled only when the request names an operation.
    if (request.logOperationID)
        expected.replace(QStringLiteral("%1"), Json::formatUuid(*request.logOperationID));
    QCOMPARE(outcome(response), expected);
    // Whenever a stage was given, the error suggests the five valid stage names in this order;
    // otherwise it suggests nothing.
    QCOMPARE(response.error->suggestions,
             stage.isEmpty() ? QStringList{}
                             : QStringList({QStringLiteral("preparing"),
                                            QStringLiteral("build"),
                                            QStringLiteral("install"),
                                            QStringLiteral("launch"),
                                            QStringLiteral("runtime")}));
}

void TestHistoryCommands::readLogFollowsTheLiveLog()
{
    ServiceFixture f;
    const RunnerConfiguration configuration
            = ConfigurationFixtures::configuration(QStringLiteral("App"));
    const QUuid id = add(f.operationStore, configuration);
    // begin and beginStage open a live log for the running operation, which readLog then serves as
    // incomplete.
    f.logStore.begin(id, configuration);
    f.logStore.beginStage(RunnerOperationStage::build);
    f.logStore.append(u"compiling\n");

    const QuillstemCommandResponse first = f.send(logOf(id));
    QCOMPARE(outcome(first), QStringLiteral("ok"));
    QCOMPARE(first.log->text, f.logStore.text());
    // The generation equals the operation ID.
    QCOMPARE(first.log->generation, id);
    QVERIFY(!first.log->isComplete);

    f.logStore.append(u"linked\n");
    // A follow-up names no operation: the generation and nextOffset from the first answer identify
    // the log and where to resume, so only the text appended since comes back.
    QuillstemCommandRequest next = logOf(std::nullopt);
    next.logGeneration = first.log->generation;
    next.logOffset = first.log->nextOffset;
    QCOMPARE(f.send(next).log->text, QStringLiteral("linked\n"));

    // Summary-only reading of the build stage, keeping one tail line, returns a summary rather
    // than the log text.
    QuillstemCommandRequest filtered = logOf(id);
    filtered.logStage = QStringLiteral("build");
    filtered.logTailLineCount = 1;
    filtered.logSummaryOnly = true;
    filtered.logErrorsOnly = false;
    const QuillstemCommandLogChunk summary = *f.send(filtered).log;
    QCOMPARE(summary.summary, (QuillstemCommandLogSummary{2, 1, 0, 0, {}}));
}

void TestHistoryCommands::readLogOfSomethingThatIsNoLog_data()
{
    QTest::addColumn<QString>("entry");
    for (const char *entry : {"a pipe",
                              "a folder",
                              "a socket",
                              "a link to a device",
                              "a file larger than any log",
                              "a file of another user"})
        QTest::newRow(entry) << QString::fromLatin1(entry);
}

// What stands where an operation's log should be but cannot be read as one is said to be
// unreadable, never served as a log that holds nothing: that would read as a build that printed
// nothing.
void TestHistoryCommands::readLogOfSomethingThatIsNoLog()
{
    QFETCH(QString, entry);
    ServiceFixture f;
    const QUuid id = add(f.operationStore,
                         ConfigurationFixtures::configuration(QStringLiteral("App")),
                         completing(RunnerOperationOutcome::failed, QStringLiteral("Failed")));
    const QString path = f.logStore.operationLogFilePath(id);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));

    // planted and user keep their objects alive until the request has been answered.
    std::optional<PlantedEntry> planted;
    std::optional<UnprivilegedFileAccess> user;
    int listening = -1;
    // The scope guard closes the listening socket on every exit, including the early returns of a
    // failed QVERIFY.
    const auto closeSocket = qScopeGuard([&] {
        if (listening >= 0)
            ::close(listening);
    });
    if (entry == QLatin1String("a pipe") || entry == QLatin1String("a link to a device")) {
        planted.emplace(entry == QLatin1String("a pipe") ? PlantedEntry::Kind::pipe
                                                         : PlantedEntry::Kind::linkToZeroDevice,
                        path);
        QVERIFY(planted->isValid());
    } else if (entry == QLatin1String("a folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (entry == QLatin1String("a socket")) {
        // The zero-initialised address, with the size check below, leaves room for the path's
        // terminating zero.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        QVERIFY(native.size() < qsizetype(sizeof address.sun_path));
        std::copy(native.cbegin(), native.cend(), address.sun_path);
        listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(listening >= 0);
        QCOMPARE(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address),
                 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("compiling\n") > 0);
        // A size of 2^30 + 1 bytes, just over 1 GiB.
        if (entry == QLatin1String("a file larger than any log"))
            QVERIFY(file.resize((qint64(1) << 30) + 1));
    }
    if (entry == QLatin1String("a file of another user")) {
        // As root: our folder is an ordinary user's, the log is root's alone, and the log's
        // reader, started from here, acts as that user. Otherwise a log its owner may not read
        // is refused the same way.
        const QByteArray native = QFile::encodeName(path);
        // As root, the folder is handed to an ordinary user and the log is made root's, so the
        // reader started as that user cannot open it.
        if (::geteuid() == 0) {
            QVERIFY(UnprivilegedFileAccess::handOver(f.folder.path()));
            QCOMPARE(::lchown(native.constData(), 0, 0), 0);
        }
        // The mode is 0600 for root's file, and 0000 otherwise, so that even the owner cannot read
        // it.
        QCOMPARE(::chmod(native.constData(), ::geteuid() == 0 ? 0600 : 0000), 0);
        user.emplace(f.folder.path());
        // The test is skipped when reading as another user cannot be arranged here.
        if (!user->isActive())
            QSKIP(qPrintable(user->error()));
    }

    const QuillstemCommandResponse response = f.send(logOf(id));
    const QString refusal = QStringLiteral("command_failed: The log of operation ")
            + Json::formatUuid(id) + QStringLiteral(" cannot be read: ") + path;
    // The error names the operation and the path; any detail after the path is not compared.
    QVERIFY2(outcome(response).startsWith(refusal), qPrintable(outcome(response)));
    QVERIFY(!response.log);
    if (planted)
        QVERIFY(!planted->rescued());

    if (user) {
        // The same file, readable to the reader, is served: the refusal was about whose it is.
        // The reader goes on as that user.
        user.reset();
        const QByteArray native = QFile::encodeName(path);
        // Under root the file's owner is changed, otherwise its mode is restored, so the reader
        // can now open the same content.
        if (::geteuid() == 0)
            QCOMPARE(::lchown(native.constData(), 65534, 65534), 0);
        else
            QCOMPARE(::chmod(native.constData(), 0600), 0);
        const QuillstemCommandResponse served = f.send(logOf(id));
        QCOMPARE(outcome(served), QStringLiteral("ok"));
        // wholeText must hold exactly the ten bytes written at the start.
        QCOMPARE(served.log->wholeText(), QStringLiteral("compiling\n"));
    }
}

QS_REGISTER_TEST(TestHistoryCommands);
#include "tst_HistoryCommands.moc"
