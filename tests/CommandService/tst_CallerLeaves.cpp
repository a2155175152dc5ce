#include "Commands/QuillstemCommandServer.h"
#include "Commands/RawClient.h"
#include "Models/CompactJson.h"
#include "Process/ProcessEngine.h"
#include "ServiceFixture.h"
#include "StandinProjects.h"
#include "support/ProcessGuard.h"
#include "support/RunningProcesses.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <csignal>
#include <optional>

namespace {

// Whether the process handles SIGINT itself: the stand-in has put its signal knobs in place, and
// an interrupt is logged rather than ending it before it could say so.
bool catchesInterrupts(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ULL << (SIGINT - 1))) != 0;
    }
    return false;
}

// A tool run below this test whose arguments hold `flag`, running now with its knobs in place.
std::optional<qint64> runningQuery(const QString &flag)
{
    const QList<qint64> family = RunningProcesses::descendants(QCoreApplication::applicationPid());
    for (const qint64 pid : family) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!commandLine.open(QIODevice::ReadOnly))
            continue;
        if (commandLine.readAll().split('\0').contains(flag.toUtf8()) && catchesInterrupts(pid))
            return pid;
    }
    return std::nullopt;
}

// The service's answer through the server, counted once the service has ended.
QCoro::Task<QuillstemCommandResponse> handledAndCounted(QuillstemCommandService *service,
                                                        int *finished,
                                                        QuillstemCommandRequest request,
                                                        std::stop_token callerLeft)
{
    QuillstemCommandResponse response
            = co_await service->handle(std::move(request), std::move(callerLeft));
    ++*finished;
    co_return response;
}

} // namespace

// A client that gives up on a command (its deadline passed, it was interrupted) closes its
// connection; the tools the command runs for it are stopped and nothing is made for it.
class TestCallerLeaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void itsQueryIsStoppedAndNothingMade_data();
    void itsQueryIsStoppedAndNothingMade();

private:
    QString signalLog() const;

    ProcessGuard m_guard;
    std::unique_ptr<StandinRoot> m_root;
    QString m_folder;
};

void TestCallerLeaves::init()
{
    m_guard.arm();
    m_root = std::make_unique<StandinRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    QVERIFY(StandinProjects::keepDestinations(*m_root));
    m_folder = m_root->pathOf(QStringLiteral("/Work/App"));
    QVERIFY(!StandinProjects::makeContainer(
                     m_folder, QStringLiteral("App.xcodeproj"), {QStringLiteral("App")})
                     .isEmpty());
}

void TestCallerLeaves::cleanup()
{
    m_root.reset();
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

QString TestCallerLeaves::signalLog() const
{
    QFile file(m_root->pathOf(QStringLiteral("/signals.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestCallerLeaves::itsQueryIsStoppedAndNothingMade_data()
{
    QTest::addColumn<QuillstemCommandName>("command");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("ignoresPoliteSignals");

    const QString listing = QStringLiteral("xcodebuild -list");
    QTest::newRow("discover, the listing ends on its interrupt")
            << QuillstemCommandName::discover << listing << false;
    QTest::newRow("discover, the listing ignores the interrupt and the termination")
            << QuillstemCommandName::discover << listing << true;
    QTest::newRow("config create, the listing ends on its interrupt")
            << QuillstemCommandName::createConfiguration << listing << false;
    QTest::newRow("config create, the listing ignores the interrupt and the termination")
            << QuillstemCommandName::createConfiguration << listing << true;
    QTest::newRow("doctor, the destinations end on their interrupt")
            << QuillstemCommandName::doctor << QStringLiteral("xcodebuild -showdestinations")
            << false;
    QTest::newRow("simulator list, the listing ends on its interrupt")
            << QuillstemCommandName::listSimulators << QStringLiteral("simctl list -j") << false;
}

void TestCallerLeaves::itsQueryIsStoppedAndNothingMade()
{
    QFETCH(QuillstemCommandName, command);
    QFETCH(QString, query);
    QFETCH(bool, ignoresPoliteSignals);

    ServiceFixture f(m_root.get());
    QuillstemCommandRequest request = ServiceFixture::request(command);
    request.projectPath = m_folder;
    if (command == QuillstemCommandName::doctor) {
        // The doctor lists the destinations of the active configuration.
        QuillstemCommandRequest create
                = ServiceFixture::request(QuillstemCommandName::createConfiguration);
        create.projectPath = m_folder;
        QCOMPARE(outcome(f.send(create)), QStringLiteral("ok"));
    }
    const qsizetype configurationsBefore = f.configurationStore.snapshot().configurations.size();

    QJsonObject knobs{{"delayMilliseconds", 120000},
                      {"signalLog", m_root->pathOf(QStringLiteral("/signals.log"))}};
    if (ignoresPoliteSignals) {
        knobs.insert("interrupt", "ignore");
        knobs.insert("terminate", "ignore");
    } else {
        knobs.insert("interrupt", "exit");
        knobs.insert("interruptExitStatus", 130);
    }
    QVERIFY(m_root->setAnswer(query, knobs));

    int finished = 0;
    QuillstemCommandServer server(
            f.folder.filePath(QStringLiteral("q.sock")),
            [service = f.service.get(), &finished](QuillstemCommandRequest request,
                                                   std::stop_token callerLeft) {
                return handledAndCounted(
                        service, &finished, std::move(request), std::move(callerLeft));
            });
    QVERIFY_EXPECTED(server.start());

    RawClient client;
    QVERIFY(client.connectTo(server.socketPath()));
    QVERIFY(client.send(Json::toCompactJson(request.toJson()) + '\n'));
    // "-list", "-showdestinations", "list": what tells the query from the others of its tool.
    const QString flag = query.section(QLatin1Char(' '), 1, 1);
    std::optional<qint64> child;
    QVERIFY2(QuillstemTest::waitUntil([&] { return (child = runningQuery(flag)).has_value(); }),
             "the query never ran");
    client.close();

    using namespace std::chrono_literals;
    // The kill comes as the grace ends; the bound catches only one that never comes, however
    // long a busy machine keeps the timer and the reaping waiting.
    QVERIFY2(QuillstemTest::waitUntil([&] { return ProcessGuard::hasEnded(*child); },
                                      QuillstemTest::hangBound(ProcessEngine::stopGrace + 20s)),
             "the query outlived the stop");
    QVERIFY(QuillstemTest::waitUntil([&] { return finished == 1; }));
    // Stopped by the interrupt, whatever ended it; a termination it ignores leaves no line.
    QCOMPARE(signalLog(), QStringLiteral("INT\n"));
    QCOMPARE(f.configurationStore.snapshot().configurations.size(), configurationsBefore);
}

QS_REGISTER_TEST(TestCallerLeaves);
#include "tst_CallerLeaves.moc"
