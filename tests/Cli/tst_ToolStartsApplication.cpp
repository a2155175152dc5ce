#include "BundleForAnOrdinaryUser.h"
#include "Commands/QuillstemSocket.h"
#include "Platform/ChildReaper.h"
#include "ToolRun.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/ProgramStart.h"
#include "support/StandinRoot.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"
#include "support/UnprivilegedFileAccess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

// When nothing answers, the tool starts the application beside it, as a command launch, and
// then gets its answer; it says plainly when it may not or cannot, or when what it started
// ended before answering. A stopped application holds no call beyond its deadline.
class TestToolStartsApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void refusesToStart_data();
    void refusesToStart();
    void startsTheApplicationBesideIt();
    void theApplicationOwnsNothingOfItsCaller_data();
    void theApplicationOwnsNothingOfItsCaller();
    void relativePathsNameTheCallersFiles_data();
    void relativePathsNameTheCallersFiles();
    void aRelativePathFromAFolderThatIsGoneIsRefused();
    void applicationThatDiesAtStartIsReportedAtOnce_data();
    void applicationThatDiesAtStartIsReportedAtOnce();
    void startIsToldInTheApplicationsWordsWithinTheDeadline_data();
    void startIsToldInTheApplicationsWordsWithinTheDeadline();
    void applicationThatCannotServeSaysWhyAtOnce_data();
    void applicationThatCannotServeSaysWhyAtOnce();
    void folderHeldByACopyServingAnotherSocket();
    void aHolderWithoutASocketIsNamedAtOnce();
    void aDeletedSocketIsMadeAgain();
    void nothingIsReportedOnceItServes();
    void stoppedApplicationEndsEachCallAtItsDeadline();
    void callsAtOnceStartOneApplication();
    void aHolderThatQuitsUnderACallIsFollowedByANewCopy();

private:
    QProcessEnvironment environment() const;
    QString socketPath() const { return m_home.filePath(QStringLiteral("q.sock")); }
    // Whether the process is gone (a zombie waiting for its reaper counts as gone).
    static bool isGone(qint64 pid);
    // Starts the application as a first command does, into m_started; why not when it did not.
    QByteArray startByTheTool();
    // What the applications a running tool started have reported to it so far, or why that
    // cannot be read.
    static std::expected<QByteArray, QString> reportedTo(const QProcess &tool);
    // Whether a child of the process runs the program of that name.
    static bool hasChildNamed(qint64 parent, const QByteArray &name);
    // The applications running with this test's home folder, from the build or a copy of it.
    QList<qint64> applicationsRunningHere(const QString &application
                                          = QStringLiteral(QUILLSTEM_APP_PATH)) const;
    // A bundle of our own: a copy of the tool, and beside it an "application" that is the script.
    // Answers the copied tool's path, or why there is none.
    std::expected<QString, QString> bundleWith(const QByteArray &script);
    // Ends the application the row started, and whatever else runs that it started, before the
    // row's own folders go: one left running would make its files there again. cleanup() tells
    // of what had to be ended.
    void endBeforeTheFoldersGo();

    ProcessGuard m_guard;
    std::unique_ptr<StandinRoot> m_root;
    QTemporaryDir m_home;
    qint64 m_started = 0;
    // Where a scripted application that outlives the tool writes its process id.
    QString m_scriptPidFile;
    // What endBeforeTheFoldersGo() found running, for cleanup() to tell.
    QString m_endedEarly;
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

std::expected<QByteArray, QString> TestToolStartsApplication::reportedTo(const QProcess &tool)
{
    // The report is a file without a name, open in the tool alone. A tool this user may run but
    // not read runs undumpable, its descriptors listed to root alone.
    QByteArray reported;
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(tool.processId());
    if (DIR *listing = ::opendir(QFile::encodeName(descriptors).constData()))
        ::closedir(listing);
    else if (errno != ENOENT)
        return std::unexpected(QStringLiteral("cannot list %1, the tool's open files: %2; %3")
                                       .arg(descriptors,
                                            QString::fromLocal8Bit(std::strerror(errno)),
                                            ProgramStart::describeFile(tool.program())));
    for (const QString &name : QDir(descriptors).entryList(QDir::Files | QDir::System)) {
        QFile open(descriptors + u'/' + name);
        if (open.symLinkTarget().endsWith(QLatin1String(" (deleted)"))
            && open.open(QIODevice::ReadOnly))
            reported += open.readAll();
    }
    return reported;
}

bool TestToolStartsApplication::hasChildNamed(qint64 parent, const QByteArray &name)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state parent …"
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (text.mid(open + 1, close - open - 1) == name && fields.size() > 1
            && fields.at(1).toLongLong() == parent)
            return true;
    }
    return false;
}

QList<qint64> TestToolStartsApplication::applicationsRunningHere(const QString &path) const
{
    const QString application = QFileInfo(path).canonicalFilePath();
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

QByteArray TestToolStartsApplication::startByTheTool()
{
    const ToolRun run = ToolRun::of({QStringLiteral("ping")}, environment());
    static const QRegularExpression pid(QStringLiteral(", pid (\\d+)"));
    m_started = pid.match(run.out).captured(1).toLongLong();
    return run.status == 0 && m_started > 0 ? QByteArray() : run.describe();
}

std::expected<QString, QString> TestToolStartsApplication::bundleWith(const QByteArray &script)
{
    // The copy runs as the tool does; one that could not would fail for that alone.
    if (const QString why = ProgramStart::whyNotRunnable(ToolRun::toolPath()); !why.isEmpty())
        return std::unexpected(QStringLiteral("the tool cannot be run: ") + why);
    const QString contents = m_home.filePath(QStringLiteral("Scripted.app/Contents"));
    if (!QDir().mkpath(contents + QStringLiteral("/Helpers"))
        || !QDir().mkpath(contents + QStringLiteral("/MacOS")))
        return std::unexpected(QStringLiteral("cannot make the folders of ") + contents);
    const QString tool = contents + QStringLiteral("/Helpers/quillstem");
    const QString application = contents + QStringLiteral("/MacOS/quillstem");
    QFile::remove(tool);
    if (QFile built(ToolRun::toolPath()); !built.copy(tool))
        return std::unexpected(
                QStringLiteral("cannot copy the tool: %1; %2")
                        .arg(built.errorString(), ProgramStart::describeFile(built.fileName())));
    QFile file(application);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(script) != script.size())
        return std::unexpected(
                QStringLiteral("cannot write %1: %2").arg(application, file.errorString()));
    file.close();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                             | QFileDevice::ExeOwner))
        return std::unexpected(QStringLiteral("cannot make %1 runnable").arg(application));
    return tool;
}

void TestToolStartsApplication::endBeforeTheFoldersGo()
{
    if (m_started > 0 && ::kill(pid_t(m_started), SIGTERM) == 0)
        (void)QTest::qWaitFor([this] { return isGone(m_started); },
                              QuillstemTest::hangBoundMs(15000));
    // What the tool started comes back to this process, whose guard ends anything left.
    m_endedEarly = m_guard.verify();
    m_started = 0;
}

void TestToolStartsApplication::initTestCase()
{
    // What the tool starts outlives it as a child of ours: whatever a row leaves running, its
    // guard finds and ends, also when the row failed before it learned of it.
    ChildReaper::instance()->adoptOrphans();
}

void TestToolStartsApplication::init()
{
    m_root = std::make_unique<StandinRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    QVERIFY(m_home.isValid());
    m_started = 0;
    m_scriptPidFile = m_home.filePath(QStringLiteral("script.pid"));
    QFile::remove(m_scriptPidFile);
    m_guard.arm();
}

void TestToolStartsApplication::cleanup()
{
    QFile scriptPid(m_scriptPidFile);
    if (!m_scriptPidFile.isEmpty() && scriptPid.open(QIODevice::ReadOnly)) {
        const qint64 pid = scriptPid.readAll().trimmed().toLongLong();
        if (pid > 0) {
            ::kill(pid_t(pid), SIGKILL);
            QTRY_VERIFY_WITH_TIMEOUT(isGone(pid), QuillstemTest::hangBoundMs(15000));
        }
    }
    if (m_started > 0) {
        ::kill(pid_t(m_started), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(isGone(m_started), QuillstemTest::hangBoundMs(15000));
    }
    QStringList leaks{std::exchange(m_endedEarly, {}), m_guard.verify()};
    leaks.removeAll(QString());
    QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(QLatin1String("; "))));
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
    const QByteArray failure = startByTheTool();
    QVERIFY2(failure.isEmpty(), failure.constData());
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

void TestToolStartsApplication::theApplicationOwnsNothingOfItsCaller_data()
{
    // Where the caller's pipe is, and whether the tool can make the file the application reports
    // in (without it, descriptor 3 is the caller's own).
    QTest::addColumn<int>("pipeAt");
    QTest::addColumn<bool>("reportFile");
    QTest::newRow("high descriptors") << 40 << true;
    QTest::newRow("descriptor 3, no report file") << 3 << false;
}

void TestToolStartsApplication::theApplicationOwnsNothingOfItsCaller()
{
    QFETCH(int, pipeAt);
    QFETCH(bool, reportFile);
    // A caller as scripts and agents are: an inheritable pipe whose reader waits for its end, a
    // lock serialising its steps ("( flock 9; quillstem ping ) 9>agent.lock"), SIGTERM blocked,
    // a working folder of its own.
    int ends[2] = {-1, -1};
    QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
    const auto closeEnds = qScopeGuard([&ends] {
        for (const int end : ends) {
            if (end >= 0)
                ::close(end);
        }
    });
    const QByteArray lockPath = QFile::encodeName(m_home.filePath(QStringLiteral("agent.lock")));
    QTemporaryDir callerFolder;
    QVERIFY(callerFolder.isValid());
    QProcessEnvironment environment = this->environment();
    if (!reportFile)
        environment.insert(QStringLiteral("TMPDIR"), m_home.filePath(QStringLiteral("none")));
    QProcess caller;
    caller.setProcessEnvironment(environment);
    caller.setProgram(ToolRun::toolPath());
    caller.setArguments({QStringLiteral("ping")});
    caller.setWorkingDirectory(callerFolder.path());
    const int writeEnd = ends[1];
    caller.setChildProcessModifier([writeEnd, pipeAt, lockPath] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
        sigset_t terminate;
        sigemptyset(&terminate);
        sigaddset(&terminate, SIGTERM);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || ::dup2(lock, 41) < 0
            || ::dup2(writeEnd, pipeAt) < 0 || ::sigprocmask(SIG_BLOCK, &terminate, nullptr) != 0)
            ::_exit(127);
    });
    caller.start();
    QVERIFY2(caller.waitForStarted(), qPrintable(ProgramStart::failure(caller)));
    ::close(std::exchange(ends[1], -1));
    QVERIFY(caller.waitForFinished(QuillstemTest::hangBoundMs(90000)));
    const QString out = QString::fromUtf8(caller.readAllStandardOutput());
    QVERIFY2(caller.exitStatus() == QProcess::NormalExit && caller.exitCode() == 0,
             qPrintable(out + QString::fromUtf8(caller.readAllStandardError())));
    static const QRegularExpression pid(QStringLiteral(", pid (\\d+)"));
    m_started = pid.match(out).captured(1).toLongLong();
    QVERIFY2(m_started > 0, qPrintable(out));

    // The caller has gone: its pipe ends, its lock is free, its folder is not held.
    pollfd reader{ends[0], POLLIN, 0};
    QVERIFY2(::poll(&reader, 1, QuillstemTest::hangBoundMs(30000)) == 1,
             "the pipe's writer lives on in the application");
    char byte = 0;
    QCOMPARE(::read(ends[0], &byte, 1), ssize_t(0));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(lock >= 0);
    const bool locked = ::flock(lock, LOCK_EX | LOCK_NB) == 0;
    ::close(lock);
    QVERIFY2(locked, "the application holds the caller's lock");
    QVERIFY(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(m_started)).symLinkTarget()
            != QFileInfo(callerFolder.path()).canonicalFilePath());
    // SIGTERM, as the tool advises, quits it, whatever the caller blocked.
    QCOMPARE(::kill(pid_t(m_started), SIGTERM), 0);
    const bool quit = QTest::qWaitFor([this] { return isGone(m_started); },
                                      QuillstemTest::hangBoundMs(60000));
    if (!quit)
        ::kill(pid_t(m_started), SIGKILL);
    QVERIFY2(quit, "SIGTERM did not quit the application");
    m_started = 0;
}

void TestToolStartsApplication::relativePathsNameTheCallersFiles_data()
{
    // The variables the caller gives relative to its own folder; the others are absolute, and
    // without a socket path of its own the socket is the data folder's. A relative home comes
    // without XDG folders, which then lie under it.
    QTest::addColumn<QStringList>("relative");
    QTest::newRow("socket path") << QStringList{"QUILLSTEM_SOCKET_PATH"};
    QTest::newRow("data home, its socket") << QStringList{"XDG_DATA_HOME"};
    QTest::newRow("system root") << QStringList{"QUILLSTEM_SYSTEM_ROOT"};
    QTest::newRow("home, its data folder") << QStringList{"HOME"};
    QTest::newRow("every path") << QStringList{"QUILLSTEM_SOCKET_PATH",
                                               "XDG_DATA_HOME",
                                               "QUILLSTEM_SYSTEM_ROOT",
                                               "HOME",
                                               "XDG_CONFIG_HOME",
                                               "XDG_CACHE_HOME",
                                               "XDG_STATE_HOME",
                                               "XDG_RUNTIME_DIR"};
}

void TestToolStartsApplication::relativePathsNameTheCallersFiles()
{
    QFETCH(QStringList, relative);
    // An agent in a project folder of its own, its paths written relative to it.
    const QHash<QString, QString> written{{"QUILLSTEM_SOCKET_PATH", "rel.sock"},
                                          {"XDG_DATA_HOME", "data"},
                                          {"QUILLSTEM_SYSTEM_ROOT", "root"},
                                          {"HOME", "home"},
                                          {"XDG_CONFIG_HOME", "config"},
                                          {"XDG_CACHE_HOME", "cache"},
                                          {"XDG_STATE_HOME", "state"},
                                          {"XDG_RUNTIME_DIR", "runtime"}};
    QTemporaryDir home;
    QTemporaryDir caller;
    QVERIFY(home.isValid() && caller.isValid());
    const QString folder = QFileInfo(caller.path()).canonicalFilePath();
    // The stand-in's root, there under the relative name: no root of that name in "/" lists the
    // stand-in's simulators.
    QVERIFY(QFile::link(m_root->path(), caller.filePath(QStringLiteral("root"))));
    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       home.filePath(QStringLiteral(".local/share")));
    environment.remove(QStringLiteral("QUILLSTEM_SOCKET_PATH"));
    QString dataHome = home.filePath(QStringLiteral(".local/share"));
    if (relative.contains(QStringLiteral("HOME"))) {
        environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        dataHome = folder + QStringLiteral("/home/.local/share");
    }
    if (relative.contains(QStringLiteral("XDG_DATA_HOME")))
        dataHome = folder + QStringLiteral("/data");
    for (const QString &name : std::as_const(relative))
        environment.insert(name, written.value(name));
    const QString dataFolder = dataHome + QStringLiteral("/Quillstem");
    const QString socket = relative.contains(QStringLiteral("QUILLSTEM_SOCKET_PATH"))
            ? folder + QStringLiteral("/rel.sock")
            : dataFolder + QStringLiteral("/quillstem.sock");
    // As an ordinary user: the same value read against "/" is then refused at once, not served
    // there as root would. The stand-in's root goes with the folder it lies in.
    const BundleForAnOrdinaryUser bundle(m_root.get());
    QVERIFY2(bundle.error().isEmpty(), qPrintable(bundle.error()));
    if (!bundle.unreachable().isEmpty())
        QSKIP(qPrintable(bundle.unreachable()));
    QVERIFY(UnprivilegedFileAccess::handOver(home.path())
            && UnprivilegedFileAccess::handOver(caller.path())
            && UnprivilegedFileAccess::handOver(QFileInfo(m_root->path()).path()));
    const auto call = [&](const QStringList &arguments) {
        return ToolRun::of(arguments,
                           bundle.environment(environment),
                           bundle.toolPath(),
                           90000,
                           ToolRun::asOrdinaryUser,
                           ToolRun::Output::read,
                           caller.path());
    };

    const auto endStarted = qScopeGuard([this] { endBeforeTheFoldersGo(); });

    const ToolRun pinged = call({QStringLiteral("ping")});
    static const QRegularExpression pid(QStringLiteral(", pid (\\d+)"));
    m_started = pid.match(pinged.out).captured(1).toLongLong();
    QVERIFY2(pinged.status == 0 && m_started > 0, pinged.describe().constData());
    // The copy it started serves the socket the caller meant and holds the data folder it meant.
    QVERIFY2(QuillstemSocket::isSocketAcceptingConnections(socket), qPrintable(socket));
    QFile told(dataFolder + QStringLiteral("/instance.lock"));
    QVERIFY2(told.open(QIODevice::ReadOnly), qPrintable(told.fileName()));
    const QList<QByteArray> holder = told.readAll().split('\n');
    QVERIFY2(holder.contains("socket=" + QFile::encodeName(socket))
                     && holder.contains("pid=" + QByteArray::number(m_started)),
             holder.join('\n').constData());
    // The next call finds it on the same socket, and it lists the simulators of the root the
    // caller meant.
    const ToolRun listed = call(
            {QStringLiteral("--no-launch"), QStringLiteral("simulators"), QStringLiteral("list")});
    QVERIFY2(listed.status == 0 && listed.out.contains(QStringLiteral("iPhone 16 Pro")),
             listed.describe().constData());
    // Each path it was handed names the caller's file, also those nothing here reads back.
    QFile handed(QStringLiteral("/proc/%1/environ").arg(m_started));
    QVERIFY(handed.open(QIODevice::ReadOnly));
    const QList<QByteArray> entries = handed.readAll().split('\0');
    for (const QString &name : std::as_const(relative)) {
        const QByteArray entry
                = QFile::encodeName(name + u'=' + folder + u'/' + written.value(name));
        QVERIFY2(entries.contains(entry), entry.constData());
    }
}

void TestToolStartsApplication::aRelativePathFromAFolderThatIsGoneIsRefused()
{
    // Called from a folder deleted under it: "rel.sock" names nothing, not "/rel.sock".
    const QString gone = m_home.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkpath(gone));
    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), QStringLiteral("rel.sock"));
    // As an ordinary user, so that a tool that went on anyway could not start one in "/".
    const BundleForAnOrdinaryUser bundle;
    QVERIFY2(bundle.error().isEmpty(), qPrintable(bundle.error()));
    if (!bundle.unreachable().isEmpty())
        QSKIP(qPrintable(bundle.unreachable()));
    const ToolRun run = ToolRun::of({QStringLiteral("ping")},
                                    bundle.environment(environment),
                                    bundle.toolPath(),
                                    30000,
                                    ToolRun::asOrdinaryUser,
                                    ToolRun::Output::read,
                                    gone,
                                    ToolRun::Folder::gone);
    QVERIFY2(run.status == 64, run.describe().constData());
    QCOMPARE(run.err,
             QStringLiteral("quillstem: QUILLSTEM_SOCKET_PATH is the relative path \"rel.sock\", "
                            "and the current folder cannot be found (No such file or "
                            "directory), so it names nothing. Run quillstem from a folder that "
                            "exists, or give QUILLSTEM_SOCKET_PATH as an absolute path.\n"));
    QVERIFY(run.out.isEmpty());
    QVERIFY(applicationsRunningHere(bundle.applicationPath()).isEmpty());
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
    const auto tool = bundleWith(script);
    QVERIFY2(tool, qPrintable(tool.error()));

    // Its end is the answer: said as it is, not after the wait for the socket runs out.
    const ToolRun run = ToolRun::of({QStringLiteral("ping")}, environment(), *tool);
    QVERIFY2(run.status == 69, run.describe().constData());
    QVERIFY2(run.err.startsWith(QStringLiteral("quillstem: Quillstem started but %1 before it "
                                               "answered on %2.")
                                        .arg(says, socketPath())),
             run.describe().constData());
    QVERIFY(run.out.isEmpty());
}

void TestToolStartsApplication::startIsToldInTheApplicationsWordsWithinTheDeadline_data()
{
    // What the application does, the tool's --timeout, and how the tool's sentence begins (%1 is
    // the socket the tool waits on). The application reports on the descriptor the tool names in
    // its arguments; the deferring applications name the copy holding the folder ({holder}: this
    // test, which lives on, as the tool starts once more when the holder has gone) and the socket
    // it serves.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<QString>("says");
    const QByteArray reportsTo = "report=$(echo \"$@\" | sed -n "
                                 "'s/.*--quillstem-cli-report=\\([0-9]*\\).*/\\1/p')\n"
                                 "say() { printf '%s\\n' \"$1\" >&\"$report\"; }\n";
    const QByteArray deferral
            = "say \"{\\\"said\\\": \\\"Quillstem command server unavailable: Another "
              "Quillstem command server is already listening at %1.\\\"}\"\n"
              "say \"{\\\"holder\\\": {\\\"pid\\\": {holder}, \\\"socket\\\": \\\"%1\\\"}}\"\n";
    const QString deferralText = QStringLiteral(
            "Quillstem command server unavailable: Another Quillstem command server is already "
            "listening at %1.");
    QTest::newRow("quits saying why, among other output")
            << (QByteArray("#!/bin/sh\n") + reportsTo
                + "echo 'qt.qpa.plugin: not a sentence of ours' >&2\n"
                  "echo 'Quillstem looks like ours but is written as noise.' >&2\n"
                  "say '{\"said\": \"Quillstem could not do \\u001b[31mthis\"}'\n"
                  "say 'not a report'\n"
                  "say '{\"said\": \"Could not write /data/Quillstem: the folder could not be "
                  "created.\"}'\nexit 1\n")
            << QString()
            << QStringLiteral("quillstem: Quillstem started but quit with status 1 before it "
                              "answered on %1: Quillstem could not do \\u{1B}[31mthis Could not "
                              "write /data/Quillstem: the folder could not be created.\n");
    QTest::newRow("defers to a copy that serves another socket: at once")
            << (QByteArray("#!/bin/sh\n") + reportsTo
                + QByteArray(deferral).replace("%1", "/elsewhere/q.sock") + "exit 0\n")
            << QString()
            << QStringLiteral("quillstem: Quillstem started but left its folder to a copy that "
                              "serves another socket, so nothing will answer on %1: ")
                    + deferralText.arg(QStringLiteral("/elsewhere/q.sock")) + u'\n';
    QTest::newRow("defers to a copy that serves no socket: at once, naming it")
            << (QByteArray("#!/bin/sh\n") + reportsTo
                + "say '{\"said\": \"Quillstem command server unavailable: another Quillstem "
                  "(pid {holder}) holds the folder and serves no socket.\"}'\n"
                  "say '{\"holder\": {\"pid\": {holder}, \"unserved\": \"The Quillstem socket "
                  "path is taken by a file that is not a socket: /x/q.sock\"}}'\nexit 0\n")
            << QStringLiteral("60")
            << QStringLiteral(
                       "quillstem: Another Quillstem (pid {holder}) holds Quillstem's folder "
                       "but serves no socket, so nothing will answer on %1: The Quillstem "
                       "socket path is taken by a file that is not a socket: /x/q.sock End "
                       "it with 'kill {holder}' (it finishes its records first), then try "
                       "again.\n");
    QTest::newRow("defers to a copy that serves this socket: waits for it to the deadline")
            << (QByteArray("#!/bin/sh\n") + reportsTo
                + QByteArray(deferral).replace("%1", "$QUILLSTEM_SOCKET_PATH") + "exit 0\n")
            << QStringLiteral("2")
            << QStringLiteral("quillstem: Quillstem was started but did not answer on %1 within "
                              "2 s: ")
                    + deferralText + u'\n';
    QTest::newRow("never answers: the start-up ends with the request's deadline")
            << (QByteArray("#!/bin/sh\n") + reportsTo
                + "echo $$ > \"$HOME/script.pid\"\n"
                  "say '{\"said\": \"Quillstem is starting.\"}'\nexec sleep 60\n")
            << QStringLiteral("3")
            << QStringLiteral("quillstem: Quillstem was started but did not answer on %1 within "
                              "3 s: Quillstem is starting.\n");
}

void TestToolStartsApplication::startIsToldInTheApplicationsWordsWithinTheDeadline()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, timeout);
    QFETCH(QString, says);
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid());
    script.replace("{holder}", holder);
    says.replace(QStringLiteral("{holder}"), QString::fromLatin1(holder));
    const auto tool = bundleWith(script);
    QVERIFY2(tool, qPrintable(tool.error()));
    QStringList arguments{QStringLiteral("ping")};
    if (!timeout.isEmpty())
        arguments = QStringList{QStringLiteral("--timeout"), timeout} + arguments;

    QElapsedTimer clock;
    clock.start();
    const ToolRun run = ToolRun::of(arguments, environment(), *tool);
    const qint64 took = clock.elapsed();
    QVERIFY2(run.status == 69, run.describe().constData());
    QCOMPARE(run.err, says.arg(socketPath()));
    QVERIFY(run.out.isEmpty());
    // Far from the half minute a start-up once had whatever the deadline; generous for load.
    QVERIFY2(took < 15000, qPrintable(QStringLiteral("took %1 ms").arg(took)));
}

void TestToolStartsApplication::applicationThatCannotServeSaysWhyAtOnce_data()
{
    // The socket path the tool and the application use (empty: the default, in the data folder),
    // what stands in the way, and the reason the application gives (%1 is the socket path).
    QTest::addColumn<QString>("socket");
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a regular file at the socket path")
            << QStringLiteral("q.sock") << QStringLiteral("file")
            << QStringLiteral("Quillstem command server unavailable: The Quillstem socket path is "
                              "taken by a file that is not a socket: %1");
    QTest::newRow("an over-long socket path")
            << QStringLiteral("a-socket-path-far-longer-than-any-unix-socket-address-can-hold-"
                              "which-ends-after-one-hundred-and-eight-bytes.sock")
            << QString()
            << QStringLiteral("Quillstem command server unavailable: The Quillstem socket path is "
                              "too long: %1");
    QTest::newRow("a read-only data home: the reason is the application's, whatever its words")
            << QStringLiteral("q.sock") << QStringLiteral("read-only home")
            << QStringLiteral("Could not write {data}: the folder could not be created.");
    // Without its instance.lock a copy holds nothing another machine sharing the folder sees.
    QTest::newRow("a read-only data folder")
            << QString() << QStringLiteral("read-only")
            << QStringLiteral("Quillstem could not lock {data}/instance.lock: Permission denied. "
                              "Without that lock a Quillstem on another machine that shares the "
                              "folder could overwrite this one's configurations and history, so "
                              "Quillstem does not start. Make the folder writable for this user, "
                              "then start Quillstem again.\n");
    QTest::newRow("a display that leads nowhere")
            << QStringLiteral("q.sock") << QStringLiteral("display")
            << QStringLiteral("Quillstem could not start: no display could be opened "
                              "(DISPLAY=\":31999\"). Start Quillstem on a desktop (or under "
                              "xvfb-run), then try again.\n");
}

void TestToolStartsApplication::applicationThatCannotServeSaysWhyAtOnce()
{
    QFETCH(QString, socket);
    QFETCH(QString, obstacle);
    QFETCH(QString, reason);
    // A home of its own, what is laid in the way going with it.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Nothing is meant to run on at the end: what does, a fault, goes before the home does.
    const auto endStarted = qScopeGuard([this] { endBeforeTheFoldersGo(); });
    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       home.filePath(QStringLiteral(".local/share")));
    const QString dataFolder = home.filePath(QStringLiteral(".local/share/Quillstem"));
    QString path = dataFolder + QStringLiteral("/quillstem.sock");
    if (socket.isEmpty()) {
        environment.remove(QStringLiteral("QUILLSTEM_SOCKET_PATH"));
    } else {
        path = home.filePath(socket);
        environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), path);
    }
    bool ordinaryUser = false;
    if (obstacle == QLatin1String("file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (obstacle == QLatin1String("read-only")) {
        // Root writes anywhere: the tool, and the application it starts, run as an ordinary user
        // who owns the home folder and may only read the data folder.
        QVERIFY(QDir().mkpath(dataFolder));
        QVERIFY(UnprivilegedFileAccess::handOver(home.path())
                && UnprivilegedFileAccess::handOver(m_root->path()));
        QVERIFY(QFile::setPermissions(dataFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        ordinaryUser = ToolRun::asOrdinaryUser;
    } else if (obstacle == QLatin1String("display")) {
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":31999"));
    } else if (obstacle == QLatin1String("read-only home")) {
        const QString dataHome = QFileInfo(dataFolder).path();
        QVERIFY(QDir().mkpath(dataHome));
        QVERIFY(UnprivilegedFileAccess::handOver(home.path())
                && UnprivilegedFileAccess::handOver(m_root->path()));
        QVERIFY(QFile::setPermissions(dataHome, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        ordinaryUser = ToolRun::asOrdinaryUser;
    }
    // The tool and the application that user runs, where that user reaches them.
    std::optional<BundleForAnOrdinaryUser> bundle;
    if (ordinaryUser) {
        bundle.emplace(m_root.get());
        QVERIFY2(bundle->error().isEmpty(), qPrintable(bundle->error()));
        if (!bundle->unreachable().isEmpty())
            QSKIP(qPrintable(bundle->unreachable()));
    }
    reason.replace(QStringLiteral("{data}"), dataFolder);
    if (reason.contains(QStringLiteral("%1")))
        reason = reason.arg(path);

    QElapsedTimer clock;
    clock.start();
    const ToolRun run = ToolRun::of({QStringLiteral("ping")},
                                    bundle ? bundle->environment(environment) : environment,
                                    bundle ? bundle->toolPath() : ToolRun::toolPath(),
                                    90000,
                                    ordinaryUser);
    const qint64 took = clock.elapsed();
    QVERIFY2(run.status == 69, run.describe().constData());
    // The tool's own sentence, then the application's, without waiting for a socket that will
    // not come.
    QVERIFY2(run.err.startsWith(QStringLiteral("quillstem: Quillstem started but quit with "
                                               "status 1 before it answered on %1: ")
                                        .arg(path)),
             run.describe().constData());
    QVERIFY2(run.err.contains(reason), run.describe().constData());
    QVERIFY(run.out.isEmpty());
    // The sentence tells the reason from a wait to the deadline (120 s); the bound only a hang.
    QVERIFY2(took < QuillstemTest::hangBoundMs(20000),
             qPrintable(QStringLiteral("took %1 ms").arg(took)));
}

void TestToolStartsApplication::folderHeldByACopyServingAnotherSocket()
{
    // A copy serves the folder on one socket; the tool is told another.
    const QByteArray failure = startByTheTool();
    QVERIFY2(failure.isEmpty(), failure.constData());

    QProcessEnvironment elsewhere = environment();
    const QString otherSocket = m_home.filePath(QStringLiteral("other.sock"));
    elsewhere.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), otherSocket);
    const ToolRun run = ToolRun::of(
            {QStringLiteral("--timeout"), QStringLiteral("60"), QStringLiteral("ping")}, elsewhere);
    // The copy it started left the folder to the running one, and said where that one answers:
    // that sentence is the answer, at once, not a wait in silence for a socket nobody will serve.
    QVERIFY2(run.status == 69
                     && run.err.contains(QStringLiteral("Quillstem started but left its folder to "
                                                        "a copy that serves another "
                                                        "socket, so nothing will answer on %1: "
                                                        "Quillstem command server "
                                                        "unavailable: Another Quillstem command "
                                                        "server is already listening "
                                                        "at %2.")
                                                 .arg(otherSocket, socketPath())),
             run.describe().constData());
    QVERIFY2(!run.err.contains(QStringLiteral("within")), run.describe().constData());
    QVERIFY(run.out.isEmpty());
    QVERIFY(!QuillstemSocket::isSocketAcceptingConnections(otherSocket));
    // The running copy goes on serving its own socket, and is the only one.
    const ToolRun again
            = ToolRun::of({QStringLiteral("--no-launch"), QStringLiteral("ping")}, environment());
    QVERIFY2(again.status == 0 && again.out.contains(QStringLiteral(", pid %1").arg(m_started)),
             again.describe().constData());
    QTRY_COMPARE_WITH_TIMEOUT(
            applicationsRunningHere(), QList<qint64>{m_started}, QuillstemTest::hangBoundMs(15000));
}

void TestToolStartsApplication::aHolderWithoutASocketIsNamedAtOnce()
{
    // Started from the desktop while a regular file stands at the socket path: it holds the
    // folder and serves nothing.
    QFile obstacle(socketPath());
    QVERIFY(obstacle.open(QIODevice::WriteOnly));
    obstacle.close();
    const auto removeObstacle = qScopeGuard([&obstacle] { obstacle.remove(); });
    QProcess holder;
    holder.setProcessEnvironment(environment());
    holder.setProgram(QStringLiteral(QUILLSTEM_APP_PATH));
    holder.start();
    QVERIFY2(holder.waitForStarted(), qPrintable(ProgramStart::failure(holder)));
    m_started = holder.processId();
    QFile told(m_home.filePath(QStringLiteral(".local/share/Quillstem/instance.lock")));
    QVERIFY(QuillstemTest::waitUntil([&] {
        told.close();
        return told.open(QIODevice::ReadOnly) && told.readAll().contains("unserved=");
    }));

    // A deadline far beyond the bound below: named at once, not when the deadline passed.
    QElapsedTimer clock;
    clock.start();
    const ToolRun run = ToolRun::of(
            {QStringLiteral("--timeout"), QStringLiteral("60"), QStringLiteral("ping")},
            environment());
    const qint64 took = clock.elapsed();
    QVERIFY2(run.status == 69, run.describe().constData());
    QVERIFY2(run.err.startsWith(QStringLiteral("quillstem: Another Quillstem (pid %1) holds "
                                               "Quillstem's folder but serves no socket, so "
                                               "nothing will answer on %2: ")
                                        .arg(m_started)
                                        .arg(socketPath())),
             run.describe().constData());
    QVERIFY2(run.err.contains(QStringLiteral("End it with 'kill %1'").arg(m_started)),
             run.describe().constData());
    QVERIFY2(took < QuillstemTest::hangBoundMs(15000),
             qPrintable(QStringLiteral("took %1 ms").arg(took)));
    QCOMPARE(holder.state(), QProcess::Running);
}

void TestToolStartsApplication::aDeletedSocketIsMadeAgain()
{
    const QByteArray failure = startByTheTool();
    QVERIFY2(failure.isEmpty(), failure.constData());
    // A cleaner of temporary files, or a user tidying up.
    QVERIFY(QFile::remove(socketPath()));
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return QuillstemSocket::isSocketAcceptingConnections(socketPath()); }));
    const ToolRun again = ToolRun::of({QStringLiteral("--no-launch"),
                                       QStringLiteral("--timeout"),
                                       QStringLiteral("3"),
                                       QStringLiteral("ping")},
                                      environment());
    QVERIFY2(again.status == 0 && again.out.contains(QStringLiteral(", pid %1").arg(m_started)),
             again.describe().constData());
}

void TestToolStartsApplication::nothingIsReportedOnceItServes()
{
    // Started as the tool starts it, its report and standard error unnamed files that the tool
    // stops reading once it answers.
    const auto unnamed = [] {
        return ::open(QFile::encodeName(QDir::tempPath()).constData(),
                      O_TMPFILE | O_RDWR | O_CLOEXEC,
                      0600);
    };
    const int report = unnamed();
    const int errors = unnamed();
    QVERIFY(report >= 0 && errors >= 0);
    const auto closeBoth = qScopeGuard([&] {
        ::close(report);
        ::close(errors);
    });
    QProcess application;
    application.setProcessEnvironment(environment());
    application.setProgram(QStringLiteral(QUILLSTEM_APP_PATH));
    application.setArguments(
            {QStringLiteral("--quillstem-cli-launch"), QStringLiteral("--quillstem-cli-report=3")});
    application.setStandardOutputFile(QProcess::nullDevice());
    application.setChildProcessModifier([report, errors] {
        ::dup2(report, 3);
        ::dup2(errors, STDERR_FILENO);
    });
    application.start();
    QVERIFY2(application.waitForStarted(), qPrintable(ProgramStart::failure(application)));
    m_started = application.processId();
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return QuillstemSocket::isSocketAcceptingConnections(socketPath()); }));
    const auto sizeOf = [](int descriptor) {
        struct stat status = {};
        return ::fstat(descriptor, &status) == 0 ? qint64(status.st_size) : qint64(-1);
    };
    // Answered: its start is over. Then it says something more: that it made its socket again.
    const ToolRun answered
            = ToolRun::of({QStringLiteral("--no-launch"), QStringLiteral("ping")}, environment());
    QVERIFY2(answered.status == 0, answered.describe().constData());
    const qint64 reported = sizeOf(report);
    const qint64 written = sizeOf(errors);
    QVERIFY(QFile::remove(socketPath()));
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return QuillstemSocket::isSocketAcceptingConnections(socketPath()); }));
    QCOMPARE(sizeOf(report), reported);
    QCOMPARE(sizeOf(errors), written);
}

void TestToolStartsApplication::stoppedApplicationEndsEachCallAtItsDeadline()
{
    const QByteArray failure = startByTheTool();
    QVERIFY2(failure.isEmpty(), failure.constData());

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
        QVERIFY2(tool->waitForStarted(), qPrintable(ProgramStart::failure(*tool)));
        QVERIFY(tool->waitForFinished(QuillstemTest::hangBoundMs(90000)));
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

void TestToolStartsApplication::aHolderThatQuitsUnderACallIsFollowedByANewCopy()
{
    const QByteArray failure = startByTheTool();
    QVERIFY2(failure.isEmpty(), failure.constData());
    const qint64 holder = m_started;
    // Its quit takes a while: a child it waits for ignores the interrupt and ends only on the
    // termination a second later.
    QVERIFY(m_root->setAnswer(QStringLiteral("xcode-select -p"),
                              {{QStringLiteral("delayMilliseconds"), 120000},
                               {QStringLiteral("interrupt"), QStringLiteral("ignore")}}));
    QProcess discovering;
    discovering.setProcessEnvironment(environment());
    discovering.setProgram(ToolRun::toolPath());
    discovering.setArguments({QStringLiteral("discover"), m_root->sampleProjectPath()});
    discovering.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    discovering.start();
    const auto endDiscovering = qScopeGuard([&discovering] {
        discovering.kill();
        discovering.waitForFinished();
    });
    QVERIFY2(discovering.waitForStarted(), qPrintable(ProgramStart::failure(discovering)));
    QVERIFY(QuillstemTest::waitUntil([&] {
        return discovering.state() == QProcess::NotRunning || hasChildNamed(holder, "xcode-select");
    }));
    QVERIFY2(discovering.state() == QProcess::Running,
             qPrintable(QStringLiteral("the discovery ended first: exit %1\n%2")
                                .arg(discovering.exitCode())
                                .arg(QString::fromUtf8(discovering.readAllStandardError()))));

    // Asked to quit, it closes its server; it is then held between that and its end, for as long
    // as the call below needs to find it quitting.
    QCOMPARE(::kill(pid_t(holder), SIGTERM), 0);
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return !QuillstemSocket::isSocketAcceptingConnections(socketPath()); }));
    ::kill(pid_t(holder), SIGSTOP);
    const auto resume = qScopeGuard([holder] { ::kill(pid_t(holder), SIGCONT); });
    QProcess call;
    call.setProcessEnvironment(environment());
    call.setProgram(ToolRun::toolPath());
    call.setArguments({QStringLiteral("--timeout"), QStringLiteral("120"), QStringLiteral("ping")});
    call.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    call.start();
    QVERIFY2(call.waitForStarted(), qPrintable(ProgramStart::failure(call)));
    // The copy it started found the folder taken, said by whom, and left: the holder said it
    // was quitting, and nobody claims that it listens.
    QByteArray told;
    QString unreadable;
    QVERIFY(QuillstemTest::waitUntil(
            [&] {
                if (call.state() == QProcess::NotRunning)
                    return true;
                const auto reported = reportedTo(call);
                if (!reported) {
                    unreadable = reported.error();
                    return true;
                }
                told = *reported;
                return told.contains("\"holder\"");
            },
            std::chrono::seconds(90)));
    ::kill(pid_t(holder), SIGCONT);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
    QVERIFY2(told.isEmpty()
                     || (told.contains("\"quitting\":true") && !told.contains("already listening")),
             told.constData());

    // Its end frees the folder, and the call is answered by a new copy.
    QVERIFY(call.state() == QProcess::NotRunning
            || call.waitForFinished(QuillstemTest::hangBoundMs(90000)));
    const QString out = QString::fromUtf8(call.readAllStandardOutput());
    const QString err = QString::fromUtf8(call.readAllStandardError());
    QVERIFY2(call.exitStatus() == QProcess::NormalExit && call.exitCode() == 0,
             qPrintable(out + err));
    static const QRegularExpression pid(QStringLiteral(", pid (\\d+)"));
    m_started = pid.match(out).captured(1).toLongLong();
    QVERIFY2(m_started > 0 && m_started != holder, qPrintable(out));
    QVERIFY(QuillstemTest::waitUntil([holder] { return isGone(holder); }));
    QVERIFY2(!err.contains(QLatin1String("already listening")), qPrintable(err));
}

QS_REGISTER_TEST(TestToolStartsApplication);
#include "tst_ToolStartsApplication.moc"
