#include "support/CoroutineTest.h"
#include "support/GuardedTest.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <memory>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes one byte at "$HOME/$1" and, for a process that must still run when the guard looks,
// then waits on the fifo "$2" until the test releases it (its read ends with the end of file).
const QString writeAndWait = QStringLiteral(
        "mkdir -p \"$(dirname \"$HOME/$1\")\" && printf x >> \"$HOME/$1\" || exit 1\n"
        "[ -n \"$2\" ] && read line < \"$2\"\n"
        "exit 0\n");

} // namespace

// The guard against writes under the real home folder, pointed at a temporary folder that
// stands in for it: other programs' writes there, and another Quillstem's own, are not the
// test's; whatever the test or its children write where Quillstem keeps its files is caught.
class TestRealHomeGuard : public GuardedTest
{
    Q_OBJECT

public:
    enum class Writer {
        testItself,
        child,
        childNamedLikeUs,
        testBesideAnotherQuillstemElsewhere,
    };
    Q_ENUM(Writer)

private Q_SLOTS:
    void init();
    void cleanup();
    void otherProgramsWritesAreNotCounted_data();
    void otherProgramsWritesAreNotCounted();
    void ourWritesAreCaught_data();
    void ourWritesAreCaught();

private:
    QString path(const QString &relative) const { return m_home->filePath(relative); }
    // A link to the shell under `name`: the system records a process by its program's file name.
    QString shellNamed(const QString &name) const;
    // Started detached, so that it is none of this test's descendants; it writes `relative`
    // under `home` and runs until cleanup() releases it.
    void startStranger(const QString &name, const QString &home, const QString &relative);
    bool runChild(const QString &program, const QString &relative);
    void writeHere(const QString &relative);

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_release;
    QList<qint64> m_strangers;
};

void TestRealHomeGuard::init()
{
    GuardedTest::init();
    m_folder = std::make_unique<QTemporaryDir>();
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid() && m_home->isValid());
    m_release = m_folder->filePath(QStringLiteral("release"));
    QCOMPARE(::mkfifo(QFile::encodeName(m_release).constData(), S_IRUSR | S_IWUSR), 0);
}

void TestRealHomeGuard::cleanup()
{
    // Opening the fifo for writing wakes every stranger waiting to open it; closing it again
    // ends their read with the end of the file. Nothing is written: the last reader may leave
    // between the open and a write, which would then meet nobody. Again until all are gone, as
    // their state says, for one that had not reached its read yet.
    const QByteArray release = QFile::encodeName(m_release);
    const bool released = QuillstemTest::waitUntil([&] {
        if (const int fifo = ::open(release.constData(), O_WRONLY | O_NONBLOCK); fifo >= 0)
            ::close(fifo);
        return std::all_of(m_strangers.cbegin(), m_strangers.cend(), ProcessGuard::hasEnded);
    });
    m_strangers.clear();
    m_home.reset();
    m_folder.reset();
    GuardedTest::cleanup();
    QVERIFY2(released, "a process started by the test still runs");
}

QString TestRealHomeGuard::shellNamed(const QString &name) const
{
    const QString link = m_folder->filePath(name);
    if (!QFile::exists(link))
        QFile::link(QStandardPaths::findExecutable(QStringLiteral("sh")), link);
    return link;
}

void TestRealHomeGuard::startStranger(const QString &name,
                                      const QString &home,
                                      const QString &relative)
{
    QProcess process;
    process.setProgram(shellNamed(name));
    process.setArguments({QStringLiteral("-c"), writeAndWait, name, relative, m_release});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    process.setProcessEnvironment(environment);
    const QString written = QDir(home).filePath(relative);
    const qint64 before = QFileInfo(written).size();
    qint64 pid = 0;
    {
        // A stranger is no process of ours: once its starter has gone it must not come to this
        // test as an orphan, which the test is for what its children leave behind.
        int adopting = 0;
        ::prctl(PR_GET_CHILD_SUBREAPER, &adopting);
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        const bool started = process.startDetached(&pid);
        ::prctl(PR_SET_CHILD_SUBREAPER, adopting);
        QVERIFY(started);
    }
    m_strangers.append(pid);
    QVERIFY(QuillstemTest::waitUntil([&] { return QFileInfo(written).size() > before; }));
}

bool TestRealHomeGuard::runChild(const QString &program, const QString &relative)
{
    QProcess child;
    child.setProgram(program);
    child.setArguments({QStringLiteral("-c"), writeAndWait, QStringLiteral("child"), relative});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home->path());
    child.setProcessEnvironment(environment);
    QSignalSpy finished(&child, &QProcess::finished);
    child.start();
    return finished.wait(QuillstemTest::hangBoundMs(10000))
            && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

void TestRealHomeGuard::writeHere(const QString &relative)
{
    QVERIFY(QDir().mkpath(QFileInfo(path(relative)).path()));
    QFile file(path(relative));
    QVERIFY(file.open(QIODevice::Append));
    QCOMPARE(file.write("x"), 1);
}

void TestRealHomeGuard::otherProgramsWritesAreNotCounted_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("relative");
    QTest::newRow("a profiler's folder") << "perf"
                                         << ".debug/build-id/ab/cdef";
    QTest::newRow("a shell's history") << "bash"
                                       << ".bash_history";
    QTest::newRow("another program's settings") << "editor"
                                                << ".config/editor/settings.conf";
    QTest::newRow("another program's data beside ours") << "editor"
                                                        << ".local/share/recently-used.xbel";
    QTest::newRow("another build's cache") << "ccache"
                                           << ".cache/ccache/0/stats";
    QTest::newRow("another Quillstem's history") << "quillstem"
                                                 << ".local/share/Quillstem/Logs/operations.json";
    QTest::newRow("another Quillstem's settings") << "quillstem"
                                                  << ".config/Quillstem/Quillstem.conf";
    QTest::newRow("another Quillstem's login item")
            << "quillstem"
            << ".config/autostart/com.dovemill.Quillstem.desktop";
}

void TestRealHomeGuard::otherProgramsWritesAreNotCounted()
{
    QFETCH(QString, program);
    QFETCH(QString, relative);
    // Our folders exist already, as on a developer's machine.
    writeHere(QStringLiteral(".local/share/Quillstem/configurations.json"));
    writeHere(QStringLiteral(".config/Quillstem/Quillstem.conf"));
    ProcessGuard guard(m_home->path());
    guard.arm();

    startStranger(program, m_home->path(), relative);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(guard.verify(), QString());
}

void TestRealHomeGuard::ourWritesAreCaught_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("existed");
    const QString log = QStringLiteral(".local/share/Quillstem/Logs/Operations/%1.log")
                                .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QTest::newRow("the test, a new history")
            << Writer::testItself << ".local/share/Quillstem/Logs/operations.json" << false;
    QTest::newRow("the test, the history it had")
            << Writer::testItself << ".local/share/Quillstem/Logs/operations.json" << true;
    QTest::newRow("the test, an operation's log, three folders down")
            << Writer::testItself << log << false;
    QTest::newRow("the test, the settings")
            << Writer::testItself << ".config/Quillstem/Quillstem.conf" << true;
    QTest::newRow("the test, the login item")
            << Writer::testItself << ".config/autostart/com.dovemill.Quillstem.desktop" << false;
    QTest::newRow("the test, Claude's skill")
            << Writer::testItself << ".claude/skills/quillstem-cli/SKILL.md" << false;
    QTest::newRow("the test, the other agents' skill")
            << Writer::testItself << ".agents/skills/quillstem-cli/SKILL.md" << false;
    QTest::newRow("a child, the configurations")
            << Writer::child << ".local/share/Quillstem/configurations.json" << true;
    QTest::newRow("a child named as the application is")
            << Writer::childNamedLikeUs << ".local/share/Quillstem/configurations.json" << false;
    QTest::newRow("the test, while another Quillstem runs with its own home")
            << Writer::testBesideAnotherQuillstemElsewhere
            << ".local/share/Quillstem/configurations.json" << true;
}

void TestRealHomeGuard::ourWritesAreCaught()
{
    QFETCH(Writer, writer);
    QFETCH(QString, relative);
    QFETCH(bool, existed);
    if (existed)
        writeHere(relative);
    ProcessGuard guard(m_home->path());
    guard.arm();

    switch (writer) {
    case Writer::testItself:
        writeHere(relative);
        break;
    case Writer::child:
        QVERIFY(runChild(QStandardPaths::findExecutable(QStringLiteral("sh")), relative));
        break;
    case Writer::childNamedLikeUs:
        QVERIFY(runChild(shellNamed(QStringLiteral("quillstem")), relative));
        break;
    case Writer::testBesideAnotherQuillstemElsewhere:
        startStranger(QStringLiteral("quillstem"),
                      m_folder->path(),
                      QStringLiteral(".local/share/Quillstem/configurations.json"));
        writeHere(relative);
        break;
    }
    if (QTest::currentTestFailed())
        return;
    const QString leak = guard.verify();
    QVERIFY2(leak.startsWith(QStringLiteral("something was written under the real home folder ")
                             + m_home->path()),
             qPrintable(leak));
}

QS_REGISTER_TEST(TestRealHomeGuard);
#include "tst_RealHomeGuard.moc"
