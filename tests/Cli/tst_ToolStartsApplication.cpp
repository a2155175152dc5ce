#include "Commands/QuillstemSocket.h"
#include "ToolRun.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

#include <sys/prctl.h>

// When nothing answers, the tool starts the application beside it, as a command launch, and
// then gets its answer; it says plainly when it may not or cannot, or when what it started
// ended before answering. A stopped application holds no call beyond its deadline.
class TestToolStartsApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void refusesToStart_data();
    void refusesToStart();
    void startsTheApplicationBesideIt();
    void applicationThatDiesAtStartIsReportedAtOnce_data();
    void applicationThatDiesAtStartIsReportedAtOnce();
    void stoppedApplicationEndsEachCallAtItsDeadline();
    void callsAtOnceStartOneApplication();

private:
    QProcessEnvironment environment() const;
    QString socketPath() const { return m_home.filePath(QStringLiteral("q.sock")); }
    // Whether the process is gone (a zombie waiting for its reaper counts as gone).
    static bool isGone(qint64 pid);
    // The applications running with this test's home folder.
    QList<qint64> applicationsRunningHere() const;

    ProcessGuard m_guard;
    std::unique_ptr<StandinRoot> m_root;
    QTemporaryDir m_home;
    qint64 m_started = 0;
};

QProcessEnvironment TestToolStartsApplication::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       m_home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socketPath());
    environment.insert(QStringLiteral("QUILLSTEM_SYSTEM_ROOT"), m_root->path());
    return environment;
}

bool TestToolStartsApplication::isGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

QList<qint64> TestToolStartsApplication::applicationsRunningHere() const
{
    const QString application = QFileInfo(QStringLiteral(QUILLSTEM_APP_PATH)).canonicalFilePath();
    const QByteArray home = "HOME=" + QFile::encodeName(m_home.path());
    QList<qint64> found;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : pids) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok || isGone(pid)
            || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath()
                    != application)
            continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly)
            && environment.readAll().split('\0').contains(home))
            found.append(pid);
    }
    return found;
}

void TestToolStartsApplication::init()
{
    m_root = std::make_unique<StandinRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    QVERIFY(m_home.isValid());
    m_started = 0;
    m_guard.arm();
}

void TestToolStartsApplication::cleanup()
{
    if (m_started > 0) {
        ::kill(pid_t(m_started), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(isGone(m_started), 15000);
    }
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
    m_root.reset();
}

void TestToolStartsApplication::refusesToStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("unset");
    QTest::addColumn<QString>("says");

    QTest::newRow("--no-launch") << QStringList{"--no-launch", "status"} << QStringList{}
                                 << "Start Quillstem, or leave out --no-launch.";
    QTest::newRow("no display")
            << QStringList{"status"} << QStringList{"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}
            << "it cannot be started here: there is no display (DISPLAY and WAYLAND_DISPLAY are "
               "not set)";
}

void TestToolStartsApplication::refusesToStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, unset);
    QFETCH(QString, says);
    QProcessEnvironment without = environment();
    for (const QString &variable : unset)
        without.remove(variable);
    const ToolRun run = ToolRun::of(arguments, without);
    QVERIFY2(run.status == 69 && run.err.contains(says), run.describe().constData());
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QuillstemSocket::isSocketAcceptingConnections(socketPath()));
}

void TestToolStartsApplication::startsTheApplicationBesideIt()
{
    const ToolRun run = ToolRun::of({QStringLiteral("ping")}, environment());
    QVERIFY2(run.status == 0, run.describe().constData());
    static const QRegularExpression pid(QStringLiteral(", pid (\\d+)"));
    m_started = pid.match(run.out).captured(1).toLongLong();
    QVERIFY2(m_started > 0, run.describe().constData());
    // Started as the command line starts it: the application in the tool's own bundle, told so
    // by its argument (which keeps the welcome window away).
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(m_started));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    const QList<QByteArray> words = commandLine.readAll().split('\0');
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(words.value(0))).canonicalFilePath(),
             QFileInfo(QStringLiteral(QUILLSTEM_APP_PATH)).canonicalFilePath());
    QVERIFY(words.contains("--quillstem-cli-launch"));
    // Running now, it answers the next command at once.
    const ToolRun again
            = ToolRun::of({QStringLiteral("--no-launch"), QStringLiteral("ping")}, environment());
    QVERIFY2(again.status == 0 && again.out.contains(QStringLiteral(", pid %1").arg(m_started)),
             again.describe().constData());
}

void TestToolStartsApplication::applicationThatDiesAtStartIsReportedAtOnce_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("says");
    QTest::newRow("fails") << QByteArray("#!/bin/sh\nexit 3\n") << "quit with status 3";
    QTest::newRow("crashes") << QByteArray("#!/bin/sh\nkill -SEGV $$\n")
                             << "was killed by signal 11 (Segmentation fault)";
}

void TestToolStartsApplication::applicationThatDiesAtStartIsReportedAtOnce()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, says);
    // A bundle of our own: a copy of the tool, and beside it an application that ends at once.
    const QString contents = m_home.filePath(QStringLiteral("Broken.app/Contents"));
    QVERIFY(QDir().mkpath(contents + QStringLiteral("/Helpers"))
            && QDir().mkpath(contents + QStringLiteral("/MacOS")));
    const QString tool = contents + QStringLiteral("/Helpers/quillstem");
    const QString application = contents + QStringLiteral("/MacOS/quillstem");
    QFile::remove(tool);
    QVERIFY(QFile::copy(ToolRun::toolPath(), tool));
    QFile file(application);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(script), script.size());
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                | QFileDevice::ExeOwner));

    // Its end is the answer: said as it is, not after the wait for the socket runs out.
    const ToolRun run = ToolRun::of({QStringLiteral("ping")}, environment(), tool);
    QVERIFY2(run.status == 69, run.describe().constData());
    QVERIFY2(run.err.startsWith(QStringLiteral("quillstem: Quillstem started but %1 before it "
                                               "answered on %2.")
                                        .arg(says, socketPath())),
             run.describe().constData());
    QVERIFY(run.out.isEmpty());
}

void TestToolStartsApplication::stoppedApplicationEndsEachCallAtItsDeadline()
{
    const ToolRun started = ToolRun::of({QStringLiteral("ping")}, environment());
    QVERIFY2(started.status == 0, started.describe().constData());
    static const QRegularExpression pid(QStringLiteral(", pid (\\d+)"));
    m_started = pid.match(started.out).captured(1).toLongLong();
    QVERIFY2(m_started > 0, started.describe().constData());

    QCOMPARE(::kill(pid_t(m_started), SIGSTOP), 0);
    const auto resume = qScopeGuard([this] { ::kill(pid_t(m_started), SIGCONT); });
    // Connected, its request waits unread until the deadline ends the call.
    const ToolRun stuck = ToolRun::of(
            {QStringLiteral("--timeout"), QStringLiteral("1"), QStringLiteral("status")},
            environment());
    QVERIFY2(stuck.status == 69
                     && stuck.err.startsWith(
                             QStringLiteral("quillstem: Quillstem did not answer on %1 within 1 "
                                            "s; it may be stopped or hanging.")
                                     .arg(socketPath())),
             stuck.describe().constData());
    QVERIFY(stuck.out.isEmpty());
}

void TestToolStartsApplication::callsAtOnceStartOneApplication()
{
    // Agents calling at the same moment, with nothing running: each call starts an application.
    constexpr int calls = 8;
    std::vector<std::unique_ptr<QProcess>> tools;
    for (int index = 0; index < calls; ++index) {
        auto &tool = tools.emplace_back(std::make_unique<QProcess>());
        tool->setProcessEnvironment(environment());
        tool->setProgram(ToolRun::toolPath());
        tool->setArguments({QStringLiteral("ping")});
        tool->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        tool->start();
    }
    static const QRegularExpression pid(QStringLiteral(", pid (\\d+)"));
    QSet<qint64> answeredBy;
    for (const auto &tool : tools) {
        QVERIFY(tool->waitForFinished(90000));
        const QString out = QString::fromUtf8(tool->readAllStandardOutput());
        QVERIFY2(tool->exitStatus() == QProcess::NormalExit && tool->exitCode() == 0,
                 qPrintable(out + QString::fromUtf8(tool->readAllStandardError())));
        answeredBy.insert(pid.match(out).captured(1).toLongLong());
    }
    // Every call was answered by the same one, and the others it started have quit.
    QCOMPARE(answeredBy.size(), 1);
    m_started = *answeredBy.cbegin();
    QVERIFY(m_started > 0);
    QList<qint64> running;
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 running = applicationsRunningHere();
                 return running.size() <= 1;
             }),
             qPrintable(QStringLiteral("still running: %1").arg(running.size())));
    QCOMPARE(running, QList<qint64>{m_started});
}

QS_REGISTER_TEST(TestToolStartsApplication);
#include "tst_ToolStartsApplication.moc"
