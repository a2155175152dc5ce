/*
 * Exercises LinuxWorkspace by opening directory bundles laid out as name.app with
 * Contents/Info.plist and Contents/MacOS/<executable>. The executable is a shell script that
 * records its arguments and environment in files beside the bundle, then loops until a signal ends
 * it. Each test gets a fresh temporary folder and workspace in init(). The ProcessGuard armed
 * there is checked in cleanup() only after the workspace is destroyed, so a child still running
 * fails the test. open() drives openApplication() to completion through runTask(), and tests check
 * the outer optional before looking at the result it holds.
 */
#include "Platform/LinuxWorkspace.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <signal.h>

// The Linux workspace with small application bundles whose executables are shell scripts.
class TestLinuxWorkspace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void opensWithExactlyTheGivenArgumentsAndEnvironment();
    void bundlesThatCannotBeOpened_data();
    void bundlesThatCannotBeOpened();
    void runningInstanceIsBroughtForwardInsteadOfStartedAgain();
    void terminateAndForceTerminate();
    void activationLastsWhileItRuns();

private:
    // <name>.app whose executable writes its arguments and environment next to the bundle, then
    // runs until it is terminated (or ignores that, when asked).
    QString makeBundle(const QString &name,
                       const QString &bundleIdentifier,
                       bool ignoresTerminate = false);
    std::optional<Workspace::OpenResult> open(const QString &bundle,
                                              WorkspaceOpenConfiguration configuration = {});

    // Recreated per test, so bundles and their .args, .env and .term files never carry over
    // between tests.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<LinuxWorkspace> m_workspace;
    ProcessGuard m_guard;
};

void TestLinuxWorkspace::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_workspace = std::make_unique<LinuxWorkspace>();
    m_guard.arm();
}

void TestLinuxWorkspace::cleanup()
{
    m_workspace.reset();
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

QString TestLinuxWorkspace::makeBundle(const QString &name,
                                       const QString &bundleIdentifier,
                                       bool ignoresTerminate)
{
    // Record files are named by the bare name, for example Tool.args and Tool.env for Tool.app.
    const QString bundle = m_folder->filePath(name + ".app");
    QDir().mkpath(bundle + "/Contents/MacOS");
    // Written in XML form; bundlesThatCannotBeOpened writes the text form instead, so both are
    // read by the workspace.
    QFile info(bundle + "/Contents/Info.plist");
    if (info.open(QIODevice::WriteOnly)) {
        info.write(
                QStringLiteral(
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        "<key>CFBundleExecutable</key><string>%1</string>"
                        "<key>CFBundleIdentifier</key><string>%2</string></dict></plist>\n")
                        .arg(name, bundleIdentifier)
                        .toUtf8());
    }
    QFile executable(bundle + "/Contents/MacOS/" + name);
    if (executable.open(QIODevice::WriteOnly)) {
        // The stubborn one notes each SIGTERM it shrugs off, so a test can wait for that.
        const QString trap = ignoresTerminate
                ? QStringLiteral("trap \": > '%1.term'\" TERM; ").arg(m_folder->filePath(name))
                : QString();
        // The trap is set before anything is written, so once the .env file exists a SIGTERM is
        // already being ignored. printf puts each argument on its own line, keeping two words as
        // one line.
        executable.write(
                QStringLiteral(
                        "#!/bin/sh\n%1printf '%s\\n' \"$@\" > '%2.args'; /usr/bin/env > '%2.env'; "
                        "while :; do /bin/sleep 0.05; done\n")
                        .arg(trap, m_folder->filePath(name))
                        .toUtf8());
        // Without the owner's execute bit the script could not be run.
        executable.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return bundle;
}

std::optional<Workspace::OpenResult> TestLinuxWorkspace::open(
        const QString &bundle, WorkspaceOpenConfiguration configuration)
{
    return QuillstemTest::runTask(
            m_workspace->openApplication(QUrl::fromLocalFile(bundle), configuration));
}

void TestLinuxWorkspace::opensWithExactlyTheGivenArgumentsAndEnvironment()
{
    const QString bundle = makeBundle("Tool", "com.example.Tool");
    WorkspaceOpenConfiguration configuration;
    configuration.arguments = {"-flag", "two words"};
    // Only these two variables are given, and the check below shows nothing else from the test's
    // own environment reaches the child.
    configuration.environment = QMap<QString, QString>{{"FOO", "1"}, {"PATH", "/usr/bin:/bin"}};
    const auto opened = open(bundle, configuration);
    QVERIFY(opened);
    QVERIFY_EXPECTED(*opened);
    const auto application = **opened;
    QVERIFY(application->processIdentifier() > 0);
    QCOMPARE(application->bundleIdentifier(), QStringLiteral("com.example.Tool"));
    // With the default configuration the opened application is active.
    QVERIFY(application->isActive());
    QCOMPARE(m_workspace->runningApplications("com.example.Tool").size(), 1);

    const auto envText = [&] {
        QFile file(m_folder->filePath("Tool.env"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // The script writes .args before running env, so waiting on .env also waits for .args. PATH=
    // is looked for rather than the file's existence because the shell creates the file before env
    // writes into it.
    QVERIFY(QuillstemTest::waitUntil([&] { return envText().contains("PATH="); }));
    QFile args(m_folder->filePath("Tool.args"));
    QVERIFY(args.open(QIODevice::ReadOnly));
    QCOMPARE(args.readAll(), QByteArray("-flag\ntwo words\n"));
    QFile env(m_folder->filePath("Tool.env"));
    QVERIFY(env.open(QIODevice::ReadOnly));
    QStringList variables = QString::fromUtf8(env.readAll()).split('\n', Qt::SkipEmptyParts);
    variables.removeAll("PWD=" + QDir::currentPath()); // the shell adds its own
    // Sorted so the comparison does not rest on the order in which env prints variables.
    variables.sort();
    QCOMPARE(variables, QStringList({"FOO=1", "PATH=/usr/bin:/bin"}));
}

void TestLinuxWorkspace::bundlesThatCannotBeOpened_data()
{
    // Each row names a setup and the prefix its error description must start with, leaving room
    // for a reason that follows.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("description");
    QTest::newRow("no such bundle")
            << "missing"
            << "The application “Missing.app” can’t be opened because it can’t be found.";
    QTest::newRow("no Info.plist") << "no-info"
                                   << "The application “Broken.app” can’t be opened: The property "
                                      "list could not be read: ";
    QTest::newRow("no executable named")
            << "no-executable"
            << "The application “Broken.app” can’t be opened: its Info.plist names no executable.";
    QTest::newRow("executable missing") << "executable-missing"
                                        << "The application “Broken.app” can’t be opened: its "
                                           "executable “Broken” is missing or cannot be run.";
}

void TestLinuxWorkspace::bundlesThatCannotBeOpened()
{
    QFETCH(QString, setup);
    QFETCH(QString, description);
    QString bundle = m_folder->filePath("Broken.app");
    if (setup == "missing") {
        bundle = m_folder->filePath("Missing.app");
    } else {
        QDir().mkpath(bundle + "/Contents/MacOS");
        QFile info(bundle + "/Contents/Info.plist");
        // Nothing is written for no-info, so that bundle has directories but no Info.plist. The
        // other two use the text property-list form: one lacks CFBundleExecutable, and one names
        // an executable that was never created.
        if (setup == "no-executable" && info.open(QIODevice::WriteOnly))
            info.write("{ CFBundleIdentifier = com.example.Broken; }");
        if (setup == "executable-missing" && info.open(QIODevice::WriteOnly))
            info.write("{ CFBundleIdentifier = com.example.Broken; CFBundleExecutable = Broken; }");
    }
    const auto opened = open(bundle);
    QVERIFY(opened);
    QVERIFY(!*opened);
    // startsWith, because the property-list reason after the colon is not fixed here.
    QVERIFY2(opened->error().description().startsWith(description),
             qPrintable(opened->error().description()));
}

void TestLinuxWorkspace::runningInstanceIsBroughtForwardInsteadOfStartedAgain()
{
    const QString bundle = makeBundle("Viewer", "com.example.Viewer");
    const auto first = open(bundle);
    QVERIFY(first && *first);
    // Opening the same bundle again brings the running instance forward, returning the very same
    // application object.
    const auto second = open(bundle);
    QVERIFY(second && *second);
    QCOMPARE((**second).get(), (**first).get());

    WorkspaceOpenConfiguration another;
    // Asking for a new instance starts a second process even though one already runs.
    another.createsNewApplicationInstance = true;
    const auto third = open(bundle, another);
    QVERIFY(third && *third);
    QVERIFY((**third)->processIdentifier() != (**first)->processIdentifier());
    QCOMPARE(m_workspace->runningApplications("com.example.Viewer").size(), 2);
}

void TestLinuxWorkspace::terminateAndForceTerminate()
{
    const auto polite = open(makeBundle("Polite", "com.example.Polite"));
    const auto stubborn = open(makeBundle("Stubborn", "com.example.Stubborn", true));
    QVERIFY(polite && *polite && stubborn && *stubborn);
    // The spy records every applicationTerminated the workspace emits, for both applications.
    QSignalSpy terminated(m_workspace.get(), &Workspace::applicationTerminated);

    // SIGTERM ends the polite script, so exactly one report carrying its process identifier
    // follows, and terminating it again is refused.
    QVERIFY((**polite)->terminate());
    QVERIFY(terminated.wait(QuillstemTest::hangBoundMs(5000)));
    QCOMPARE(terminated.count(), 1);
    QCOMPARE(terminated.first().first().value<qint32>(), (**polite)->processIdentifier());
    QVERIFY((**polite)->isTerminated());
    QVERIFY(!(**polite)->terminate());
    QVERIFY(m_workspace->runningApplications("com.example.Polite").isEmpty());

    // The trap precedes the writing of .env, so waiting for .env makes sure the SIGTERM below is
    // ignored rather than fatal.
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return QFileInfo::exists(m_folder->filePath("Stubborn.env")); }));
    QVERIFY((**stubborn)->terminate());
    // The .term file shows the signal arrived and was shrugged off.
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return QFileInfo::exists(m_folder->filePath("Stubborn.term")); }));
    for (int turn = 0; turn < 3; ++turn) // a late hand-off takes a few turns
        QCoreApplication::processEvents();
    // Still running after the event turns, so no termination was reported for the ignored signal.
    QVERIFY(!(**stubborn)->isTerminated());
    QCOMPARE(m_workspace->runningApplications("com.example.Stubborn").size(), 1);
    // Forcing ends it, and the extra turns below check that the second report stays the last.
    QVERIFY((**stubborn)->forceTerminate());
    QVERIFY(QuillstemTest::waitUntil([&] { return terminated.count() == 2; }));
    QVERIFY((**stubborn)->isTerminated());
    for (int turn = 0; turn < 3; ++turn) // a late hand-off takes a few turns
        QCoreApplication::processEvents();
    QCOMPARE(terminated.count(), 2);
}

void TestLinuxWorkspace::activationLastsWhileItRuns()
{
    WorkspaceOpenConfiguration background;
    // Opened without activation, the application starts inactive until activate() is called.
    background.activates = false;
    const auto opened = open(makeBundle("Quiet", "com.example.Quiet"), background);
    QVERIFY(opened && *opened);
    const auto application = **opened;
    QVERIFY(!application->isActive());
    QVERIFY(application->activate());
    QVERIFY(application->isActive());
    // Once terminated it is inactive again and cannot be activated.
    QVERIFY(application->forceTerminate());
    QVERIFY(QuillstemTest::waitUntil([&] { return application->isTerminated(); }));
    QVERIFY(!application->isActive());
    QVERIFY(!application->activate());
}

QS_REGISTER_TEST(TestLinuxWorkspace);
#include "tst_LinuxWorkspace.moc"
