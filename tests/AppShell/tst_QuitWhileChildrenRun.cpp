#include "ApplicationProcess.h"
#include "RunningProcesses.h"
#include "support/CoroutineTest.h"
#include "support/GuardedTest.h"
#include "support/StandinRoot.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>

// The `quillstem` executable quitting while a window still awaits a child: the configuration
// window lists the installed Xcodes as it opens, asking xcode-select first. What awaits the child
// must end before the program does; under the sanitizers a coroutine left suspended is reported
// as a leak, which fails the run.
class TestQuitWhileChildrenRun : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void quittingDuringTheConfigurationWindowsDiscovery_data();
    void quittingDuringTheConfigurationWindowsDiscovery();
};

void TestQuitWhileChildrenRun::quittingDuringTheConfigurationWindowsDiscovery_data()
{
    QTest::addColumn<QString>("interrupt");
    QTest::newRow("xcode-select ends on SIGINT") << "default";
    QTest::newRow("xcode-select ignores SIGINT") << "ignore";
}

void TestQuitWhileChildrenRun::quittingDuringTheConfigurationWindowsDiscovery()
{
    QFETCH(QString, interrupt);
    StandinRoot root;
    QVERIFY2(root.isValid(), qPrintable(root.error()));
    QVERIFY(root.setAnswer(QStringLiteral("xcode-select -p"),
                           {{QStringLiteral("delayMilliseconds"), 120000},
                            {QStringLiteral("interrupt"), interrupt}}));
    QTemporaryDir home;
    // Past the walkthrough, so that reopening shows the configuration window.
    const QString settings = home.filePath(QStringLiteral(".config/Quillstem/Quillstem.conf"));
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    QFile written(settings);
    QVERIFY(written.open(QIODevice::WriteOnly));
    written.write("[General]\nonboarding.hasCompleted=true\n");
    written.close();

    const QString socketPath = home.filePath(QStringLiteral("q.sock"));
    const QProcessEnvironment environment
            = ApplicationProcess::environment(home.path(), socketPath, root.path());
    QProcess application;
    QVERIFY(ApplicationProcess::start(application, environment, {}));
    QVERIFY(QuillstemTest::waitUntil([&] { return QFileInfo::exists(socketPath); }));
    // Started again from the desktop, it asks the running one to reopen and quits.
    QProcess again;
    QVERIFY(ApplicationProcess::start(again, environment, {}));
    QVERIFY(again.waitForFinished(QuillstemTest::hangBoundMs(30000)));
    QCOMPARE(again.exitCode(), 0);

    const auto askingXcodeSelect = [&] {
        const QList<qint64> family = RunningProcesses::descendants(application.processId());
        return std::ranges::any_of(family, [](qint64 pid) {
            const auto entry = RunningProcesses::entry(pid);
            return entry && entry->name == QStringLiteral("xcode-select");
        });
    };
    QVERIFY2(QuillstemTest::waitUntil(askingXcodeSelect), "the window never asked xcode-select");

    ::kill(pid_t(application.processId()), SIGTERM);
    QVERIFY(application.waitForFinished(QuillstemTest::hangBoundMs(20000)));
    QCOMPARE(application.exitStatus(), QProcess::NormalExit);
    QCOMPARE(application.exitCode(), 0);
}

QS_REGISTER_TEST(TestQuitWhileChildrenRun);
#include "tst_QuitWhileChildrenRun.moc"
