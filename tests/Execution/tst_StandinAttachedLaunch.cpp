/*
 * init() builds the fixture's product through BuildService against a StandinRoot. It then boots
 * the simulator and installs the app with xcrun simctl steps made by ExecutionCommandFactory, and
 * each step must exit with status 0. The test starts the simulator launch command repeatedly and
 * reads its standard output until the bundle identifier followed by a colon and space appears. It
 * then sends SIGINT at once and requires the launch to finish within its bound.
 */
#include "Execution/ExecutionCommandFactory.h"
#include "Execution/ExecutionRequest.h"
#include "Services/BuildService.h"
#include "StandinFixture.h"
#include "support/CoroutineTest.h"
#include "support/GuardedTest.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

// The stand-in's launch with the console attached, interrupted the moment it announces the app:
// the interrupt must reach the app, however early it comes, and end the launch.
class TestStandinAttachedLaunch : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void anInterruptRightAfterTheAnnouncementEndsTheLaunch_data();
    void anInterruptRightAfterTheAnnouncementEndsTheLaunch();

private:
    QProcess *start(const Command &command);

    std::unique_ptr<StandinRoot> m_root;
    std::unique_ptr<QTemporaryDir> m_folder;
    ExecutionRequest m_request;
};

void TestStandinAttachedLaunch::init()
{
    GuardedTest::init();
    // The root must be valid before anything else runs; its error explains why if not.
    m_root = std::make_unique<StandinRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    m_folder = std::make_unique<QTemporaryDir>();
    m_request.configuration = StandinFixture::configuration(*m_root, StandinFixture::simulator());
    // The build writes under the per-test folder.
    BuildService service(AppPaths(m_folder->path()));
    const auto product = QuillstemTest::runTask(service.build(m_request.configuration));
    QVERIFY(product && *product);
    m_request.product = **product;
    const ExecutionCommandFactory factory{m_root->systemPaths()};
    const QString udid = m_request.configuration.destination.identifier;
    const QList<QStringList> steps{{QStringLiteral("simctl"), QStringLiteral("boot"), udid},
                                   {QStringLiteral("simctl"),
                                    QStringLiteral("install"),
                                    udid,
                                    m_request.product.appURL.toLocalFile()}};
    // Boot runs before install, and each step is waited on and must exit with 0.
    for (const QStringList &step : steps) {
        QProcess *tool = start(factory.xcrunCommand(step, m_request.configuration));
        QVERIFY(tool->waitForFinished(QuillstemTest::hangBoundMs(20000)));
        QCOMPARE(tool->exitCode(), 0);
    }
}

QProcess *TestStandinAttachedLaunch::start(const Command &command)
{
    // Parented to the test object, so a process left behind by a failed check is still owned; the
    // launch loop deletes its own each turn.
    auto *process = new QProcess(this);
    // Starts empty and is filled only from the command, so nothing of the test's own environment
    // reaches the tool.
    QProcessEnvironment environment;
    for (auto it = command.environment.cbegin(); it != command.environment.cend(); ++it)
        environment.insert(it.key(), it.value());
    process->setProcessEnvironment(environment);
    if (command.currentDirectoryURL)
        process->setWorkingDirectory(command.currentDirectoryURL->toLocalFile());
    process->start(command.executableURL.toLocalFile(), command.arguments);
    return process;
}

void TestStandinAttachedLaunch::anInterruptRightAfterTheAnnouncementEndsTheLaunch_data()
{
    QTest::addColumn<int>("launches");
    // The window was a few instructions wide: each launch is one more chance to hit it.
    QTest::newRow("twenty launches") << 20;
}

void TestStandinAttachedLaunch::anInterruptRightAfterTheAnnouncementEndsTheLaunch()
{
    QFETCH(int, launches);
    const ExecutionCommandFactory factory{m_root->systemPaths()};
    const QByteArray announcement = StandinFixture::bundleIdentifier.toUtf8() + ": ";
    for (int launch = 0; launch < launches; ++launch) {
        QProcess *tool = start(factory.simulatorLaunchCommand(m_request));
        QByteArray output;
        // Output can arrive split across reads, so it accumulates until the announcement appears,
        // and a read timeout fails showing what came so far.
        while (!output.contains(announcement)) {
            QVERIFY2(tool->waitForReadyRead(QuillstemTest::hangBoundMs(20000)), output.constData());
            output += tool->readAllStandardOutput();
        }
        ::kill(pid_t(tool->processId()), SIGINT);
        QVERIFY2(tool->waitForFinished(QuillstemTest::hangBoundMs(10000)),
                 qPrintable(QStringLiteral("launch %1 went on").arg(launch)));
        // Deleted each turn so repeated launches do not pile up finished QProcess objects.
        delete tool;
    }
}

QS_REGISTER_TEST(TestStandinAttachedLaunch);
#include "tst_StandinAttachedLaunch.moc"
