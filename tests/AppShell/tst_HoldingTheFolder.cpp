#include "ApplicationProcess.h"
#include "SampleRun.h"
#include "SocketRoundTrip.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <memory>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// What happens to the folder, or to the socket, while a run is active.
enum class Change {
    folderRenamed,
    parentRenamed,
    grandparentRenamed,
    linkedDataHomePointedElsewhere,
    folderReplacedByALinkToItself,
    socketFolderDeletedThreeTimes,
    fileAtTheSocketPathRemovedAgain,
};

// Hangs only (waitUntil lengthens it further in the sanitized build).
constexpr auto hangLimit = 60s;

// The `quillstem` executable holding its folder at <home>/g/p/Quillstem (through the link
// <home>/link when asked), answering on <home>/s/q.sock, with a run of the sample active.
struct Holder
{
    QTemporaryDir home;
    StandinRoot root;
    ApplicationProcess::Process application;
    QString said;

    QString dataHome() const { return home.filePath(QStringLiteral("g/p")); }
    QString linkedDataHome() const { return home.filePath(QStringLiteral("link")); }
    QString socketFolder() const { return home.filePath(QStringLiteral("s")); }
    QString socketPath() const { return home.filePath(QStringLiteral("s/q.sock")); }

    // The application has run and its sample runs. The slow check comes every `checkPeriod`;
    // a folder away from its path for `settle` is lost.
    bool start(bool throughALink,
               std::chrono::milliseconds checkPeriod,
               std::chrono::milliseconds settle)
    {
        if (!root.isValid() || !QDir().mkpath(dataHome()))
            return false;
        if (throughALink && !QFile::link(dataHome(), linkedDataHome()))
            return false;
        QProcessEnvironment environment
                = ApplicationProcess::environment(home.path(),
                                                  socketPath(),
                                                  root.path(),
                                                  throughALink ? linkedDataHome() : dataHome());
        environment.insert(QStringLiteral("QUILLSTEM_CHECK_PERIOD_MS"),
                           QString::number(checkPeriod.count()));
        environment.insert(QStringLiteral("QUILLSTEM_SETTLE_MS"), QString::number(settle.count()));
        if (!ApplicationProcess::start(application, environment)
            || !QuillstemTest::waitUntil([this] { return answers(); }, hangLimit))
            return false;
        return SampleRun::start(root, socketPath()).has_value();
    }

    bool answers() const
    {
        if (!QFileInfo::exists(socketPath()))
            return false;
        const auto pong = SocketRoundTrip::request(
                socketPath(), QuillstemCommandRequest::forCommand(QuillstemCommandName::ping));
        return pong && pong->ok;
    }
    // Whether its log has said `sentence` by now.
    bool hasSaid(const QString &sentence)
    {
        said += QString::fromUtf8(application.readAllStandardError());
        return said.contains(sentence);
    }
    // What the holder tells copies that find the folder taken.
    QByteArray told(const QString &folder) const
    {
        QFile file(folder + QStringLiteral("/instance.lock"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void end()
    {
        if (application.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(application.processId()), SIGTERM);
        application.waitForFinished(int(std::chrono::milliseconds(hangLimit).count()));
    }
    ~Holder() { end(); }
};

bool isLost(Change change)
{
    return change == Change::folderRenamed || change == Change::parentRenamed
            || change == Change::grandparentRenamed
            || change == Change::linkedDataHomePointedElsewhere;
}

} // namespace

Q_DECLARE_METATYPE(Change)

// The copy that holds the folder checks what is true, on every event and on a slow timer: a
// rename anywhere above the folder is seen, a link to the folder itself is the folder, and a
// socket gone or blocked any number of times is served again once it can be. Rows that keep the
// folder share one application; each row that loses it has one of its own.
class TestHoldingTheFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_guard.arm(); }
    void cleanupTestCase()
    {
        m_kept.reset();
        const QString leak = m_guard.verify();
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }
    void theHolderFollowsWhatIsTrue_data();
    void theHolderFollowsWhatIsTrue();

private:
    ProcessGuard m_guard;
    // The application the rows that keep the folder share; its settle outlasts any test.
    std::unique_ptr<Holder> m_kept;
};

void TestHoldingTheFolder::theHolderFollowsWhatIsTrue_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("the folder renamed") << Change::folderRenamed;
    QTest::newRow("its parent renamed") << Change::parentRenamed;
    QTest::newRow("its grandparent renamed") << Change::grandparentRenamed;
    QTest::newRow("a linked data home pointed elsewhere") << Change::linkedDataHomePointedElsewhere;
    QTest::newRow("the folder replaced by a link to itself")
            << Change::folderReplacedByALinkToItself;
    QTest::newRow("the socket's folder deleted three times")
            << Change::socketFolderDeletedThreeTimes;
    QTest::newRow("a file put at the socket path, then removed")
            << Change::fileAtTheSocketPathRemovedAgain;
}

void TestHoldingTheFolder::theHolderFollowsWhatIsTrue()
{
    QFETCH(Change, change);
    if (isLost(change)) {
        Holder holder;
        const bool throughALink = change == Change::linkedDataHomePointedElsewhere;
        // A settle of a moment: these rows are about the rename being seen at all.
        QVERIFY(holder.start(throughALink, 100ms, 100ms));
        const QString path = (throughALink ? holder.linkedDataHome() : holder.dataHome())
                + QStringLiteral("/Quillstem");
        QString heldNow = holder.dataHome() + QStringLiteral("/Quillstem");
        switch (change) {
        case Change::folderRenamed:
            heldNow = path + QStringLiteral(".moved");
            QVERIFY(QDir().rename(path, heldNow));
            break;
        case Change::parentRenamed:
            QVERIFY(QDir().rename(holder.dataHome(), holder.dataHome() + QStringLiteral(".moved")));
            heldNow = holder.dataHome() + QStringLiteral(".moved/Quillstem");
            break;
        case Change::grandparentRenamed: {
            const QString grandparent = holder.home.filePath(QStringLiteral("g"));
            QVERIFY(QDir().rename(grandparent, grandparent + QStringLiteral(".moved")));
            heldNow = grandparent + QStringLiteral(".moved/p/Quillstem");
            break;
        }
        default: {
            // Pointed elsewhere in one step, as a dotfile manager switching profiles does.
            const QString other = holder.home.filePath(QStringLiteral("other"));
            const QString next = holder.home.filePath(QStringLiteral("link.next"));
            QVERIFY(QDir().mkpath(other));
            QVERIFY(QFile::link(other, next));
            QVERIFY(::rename(QFile::encodeName(next).constData(),
                             QFile::encodeName(holder.linkedDataHome()).constData())
                    == 0);
            break;
        }
        }
        // It stops answering and quits, its run ended in the folder it held.
        QVERIFY(holder.application.waitForFinished(
                int(std::chrono::milliseconds(hangLimit).count())));
        QCOMPARE(holder.application.exitCode(), 1);
        QVERIFY(!QFileInfo::exists(holder.socketPath()));
        QFile history(heldNow + QStringLiteral("/Logs/operations.json"));
        QVERIFY(history.open(QIODevice::ReadOnly));
        const QJsonObject newest
                = QJsonDocument::fromJson(history.readAll()).array().first().toObject();
        QCOMPARE(newest.value(QStringLiteral("message")).toString(),
                 QStringLiteral("Stopped: Quillstem's folder was moved, replaced or deleted while "
                                "this ran."));
        // Nothing of it was written where its folder stood: the path is free for the next copy.
        QVERIFY(!QFileInfo::exists(path));
        return;
    }

    if (!m_kept) {
        m_kept = std::make_unique<Holder>();
        QVERIFY(m_kept->start(false, 100ms, std::chrono::milliseconds(hangLimit) * 10));
    }
    Holder &holder = *m_kept;
    QCOMPARE(holder.application.state(), QProcess::Running);
    const QString folder = holder.dataHome() + QStringLiteral("/Quillstem");
    switch (change) {
    case Change::folderReplacedByALinkToItself: {
        // Never in one step: for a moment the path leads nowhere.
        const QString real = folder + QStringLiteral(".real");
        QVERIFY(QDir().rename(folder, real));
        const QString away = QStringLiteral("Quillstem's folder %1 does not lead to the folder it "
                                            "holds")
                                     .arg(folder);
        QVERIFY2(QuillstemTest::waitUntil([&] { return holder.hasSaid(away); }, hangLimit),
                 qPrintable(holder.said));
        QVERIFY(QFile::link(real, folder));
        const QString back = QStringLiteral("Quillstem's folder %1 leads to the folder it holds "
                                            "again.")
                                     .arg(folder);
        QVERIFY2(QuillstemTest::waitUntil([&] { return holder.hasSaid(back); }, hangLimit),
                 qPrintable(holder.said));
        break;
    }
    case Change::socketFolderDeletedThreeTimes:
        for (int time = 0; time < 3; ++time) {
            // As `rm -rf` meets it: the holder may make its socket again between the removal of
            // the folder's entries and of the folder itself, and the removal is tried again.
            QVERIFY(QuillstemTest::waitUntil(
                    [&] { return QDir(holder.socketFolder()).removeRecursively(); }, hangLimit));
            QVERIFY2(
                    QuillstemTest::waitUntil([&] { return holder.answers(); }, hangLimit),
                    qPrintable(QStringLiteral("not served again after deletion %1").arg(time + 1)));
        }
        break;
    default: {
        // A file takes the socket's place in one step; the holder says why it serves nothing.
        const QString file = holder.home.filePath(QStringLiteral("s/in-the-way"));
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.close();
        QVERIFY(::rename(QFile::encodeName(file).constData(),
                         QFile::encodeName(holder.socketPath()).constData())
                == 0);
        const QByteArray reason = "unserved=The Quillstem socket path is taken by a file that is "
                                  "not a socket: "
                + QFile::encodeName(holder.socketPath());
        QVERIFY2(QuillstemTest::waitUntil([&] { return holder.told(folder).contains(reason); },
                                          hangLimit),
                 holder.told(folder).constData());
        // Removed, it is served again, and copies are told so.
        QVERIFY(QFile::remove(holder.socketPath()));
        QVERIFY(QuillstemTest::waitUntil([&] { return holder.answers(); }, hangLimit));
        QVERIFY2(QuillstemTest::waitUntil(
                         [&] {
                             return holder.told(folder).startsWith(
                                     "socket=" + QFile::encodeName(holder.socketPath()) + '\n');
                         },
                         hangLimit),
                 holder.told(folder).constData());
        break;
    }
    }
    // One copy, still answering, its run still active.
    QCOMPARE(holder.application.state(), QProcess::Running);
    QVERIFY(holder.answers());
    QVERIFY(SampleRun::isRunning(holder.socketPath()));
}

QS_REGISTER_TEST(TestHoldingTheFolder);
#include "tst_HoldingTheFolder.moc"
