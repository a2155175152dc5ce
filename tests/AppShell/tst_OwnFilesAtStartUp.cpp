/*
 * Plants a pipe, a link to /dev/zero, a folder or a bound socket where the application keeps one
 * of six files, then launches the application in that home. For the four files it reads and may
 * rewrite, the planted thing must be moved aside with its type intact, and the path left empty or
 * made a regular file. For the other two, the planted thing must stay where it is, and nothing is
 * moved aside. In every row the launch must come up and end normally on termination.
 */
#include "ApplicationProcess.h"
#include "support/GuardedTest.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

enum class Planted { pipe, linkToZeroDevice, folder, socket };

// Puts a thing that is not a regular file where Quillstem keeps one of its files.
bool plant(Planted kind, const QString &path)
{
    // Parent folders are made first, because each file sits several folders deep in the fresh
    // home.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case Planted::pipe:
        // A pipe with no writer: opening it to read blocks until a writer appears.
        return ::mkfifo(native.constData(), 0600) == 0;
    case Planted::linkToZeroDevice:
        // Read through this link, the file never reaches an end, so a whole-file read would not
        // finish.
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Planted::folder:
        return QDir().mkdir(path);
    case Planted::socket: {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // sun_path must hold the path and its terminating zero, which the zeroed address supplies.
        // A path of sun_path's size or longer is refused.
        if (descriptor < 0 || size_t(native.size()) >= sizeof address.sun_path)
            return false;
        std::copy(native.cbegin(), native.cend(), address.sun_path);
        const bool bound
                = ::bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(descriptor);
        return bound;
    }
    }
    return false;
}

mode_t typeOf(const QString &path)
{
    struct stat status = {};
    // lstat types a link as a link rather than as what it points to. A path that does not exist
    // gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

} // namespace

Q_DECLARE_METATYPE(Planted)

// The application's own files as a hostile local process or an unlucky user leaves them.
class TestOwnFilesAtStartUp : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void whatIsNotAFileNeitherStallsStartUpNorIsLost_data();
    void whatIsNotAFileNeitherStallsStartUpNorIsLost();
};

void TestOwnFilesAtStartUp::whatIsNotAFileNeitherStallsStartUpNorIsLost_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<bool>("keptAside");
    const QString data = QStringLiteral(".local/share/Quillstem/");
    const QList<std::pair<QString, bool>> files{
            {data + QStringLiteral("configurations.json"), true},
            {data + QStringLiteral("Logs/operations.json"), true},
            {data + QStringLiteral("Logs/last-run.log"), true},
            {QStringLiteral(".config/Quillstem/Quillstem.conf"), true},
            // Refused as an invalid list and never written over; left for the user to see.
            {data + QStringLiteral("agent-skill-installations.json"), false},
            // Read for the launch-at-login switch as the settings are built; left in the desktop's
            // startup folder for the next registration to replace.
            {QStringLiteral(".config/autostart/com.dovemill.Quillstem.desktop"), false},
    };
    const QList<std::pair<Planted, const char *>> kinds{
            {Planted::pipe, "pipe"},
            {Planted::linkToZeroDevice, "link to /dev/zero"},
            {Planted::folder, "folder"},
            {Planted::socket, "socket"},
    };
    // Six files times four kinds gives twenty-four rows, each named by kind and file, for example
    // "pipe at last-run.log".
    for (const auto &[file, keptAside] : files) {
        for (const auto &[kind, name] : kinds) {
            QTest::addRow("%s at %s", name, qPrintable(QFileInfo(file).fileName()))
                    << file << kind << keptAside;
        }
    }
}

void TestOwnFilesAtStartUp::whatIsNotAFileNeitherStallsStartUpNorIsLost()
{
    QFETCH(QString, file);
    QFETCH(Planted, planted);
    QFETCH(bool, keptAside);
    QTemporaryDir home;
    const QString path = home.filePath(file);
    QVERIFY(plant(planted, path));
    const mode_t plantedType = typeOf(path);

    ApplicationProcess::Process application;
    QVERIFY(ApplicationProcess::launch(
            application, home.path(), home.filePath(QStringLiteral("q.sock"))));

    const QFileInfo planted_(path);
    // Something moved aside is named by the planted name, then ".unreadable-" and a suffix.
    // QDir::System is needed so the listing includes pipes, sockets and links that lead to
    // devices.
    const QStringList aside
            = planted_.dir().entryList({planted_.fileName() + QStringLiteral(".unreadable-*")},
                                       QDir::AllEntries | QDir::System);
    if (keptAside) {
        QCOMPARE(aside.size(), 1);
        QCOMPARE(typeOf(planted_.dir().filePath(aside.first())), plantedType);
        // After the launch, the path is either gone or holds a fresh regular file written by the
        // application.
        QVERIFY(typeOf(path) == 0 || typeOf(path) == S_IFREG);
    } else {
        QVERIFY(aside.isEmpty());
        QCOMPARE(typeOf(path), plantedType);
    }

    // terminate sends SIGTERM, and a normal exit afterwards shows that nothing planted stalled the
    // application.
    application.terminate();
    QVERIFY(application.waitForFinished());
    QCOMPARE(application.exitStatus(), QProcess::NormalExit);
}

QS_REGISTER_TEST(TestOwnFilesAtStartUp);
#include "tst_OwnFilesAtStartUp.moc"
