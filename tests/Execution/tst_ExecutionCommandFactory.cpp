/*
 * Checks the exact commands ExecutionCommandFactory builds for the run driver: xcrun steps run
 * from the container's parent folder, simctl launches on simulators, and devicectl install and
 * launch on devices. The request's launch environment is never passed through unprefixed. Each
 * name gets SIMCTL_CHILD_ or DEVICECTL_CHILD_ depending on the tool, and names no tool could pass
 * are dropped. The configuration's DEVELOPER_DIR overrides the inherited one, and cleanup unsets
 * the variables some tests place in the process environment.
 */
#include "Execution/ExecutionCommandFactory.h"
#include "ExecutionTestSupport.h"
#include "support/TestMain.h"

// The exact commands of the run driver: argument vectors, environment and working folder.
class TestExecutionCommandFactory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after every test function. Without it, the FOO, SIMCTL_CHILD_FOO and
    // DEVELOPER_DIR set with qputenv would leak into the inherited environment of the tests that
    // follow.
    void cleanup();

    void stepCommandsRunXcrunInTheContainersFolder_data();
    void stepCommandsRunXcrunInTheContainersFolder();
    void simulatorLaunch();
    void deviceInstallAndLaunch();
    void emptyLaunchEnvironment();
    void prefixedNamesReplaceInheritedOnes();
    void namesNoToolCouldPassAreSkipped();
    void configurationsDeveloperDirectoryWins();
    void xcrunIsTakenUnderTheSystemRoot();
};

void TestExecutionCommandFactory::cleanup()
{
    qunsetenv("DEVELOPER_DIR");
    qunsetenv("FOO");
    qunsetenv("SIMCTL_CHILD_FOO");
}

// The expected folder is the container's parent: a trailing slash is ignored, and a container at
// the root gives /.
void TestExecutionCommandFactory::stepCommandsRunXcrunInTheContainersFolder_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("folder");
    QTest::newRow("workspace") << "/Users/me/App/App.xcworkspace"
                               << "/Users/me/App";
    QTest::newRow("project with a trailing slash") << "/Users/me/App/App.xcodeproj/"
                                                   << "/Users/me/App";
    QTest::newRow("container at the top") << "/App.xcodeproj"
                                          << "/";
}

void TestExecutionCommandFactory::stepCommandsRunXcrunInTheContainersFolder()
{
    QFETCH(QString, container);
    QFETCH(QString, folder);
    const ExecutionCommandFactory factory{SystemPaths()};
    const RunnerConfiguration configuration
            = sampleConfiguration(simulatorDestination(), container);
    // These arguments are passed to xcrun exactly as given, with nothing added before or after.
    const QStringList arguments{"simctl", "boot", "6F1C2F7A-3B7E-4E43-9A0B-1F1D2C3B4A59"};
    const Command command = factory.xcrunCommand(arguments, configuration);
    QCOMPARE(command.executableURL, QUrl::fromLocalFile("/usr/bin/xcrun"));
    QCOMPARE(command.arguments, arguments);
    QCOMPARE(command.currentDirectoryURL, QUrl::fromLocalFile(folder));
    QCOMPARE(command.environment.value("DEVELOPER_DIR"), configuration.xcode.developerDirectory);
    // NSUnbufferedIO is expected only on launches, not on plain xcrun steps.
    QVERIFY(!command.environment.contains("NSUnbufferedIO"));
}

void TestExecutionCommandFactory::simulatorLaunch()
{
    ExecutionRequest request = sampleRequest(simulatorDestination());
    // Arguments holding parentheses or spaces go into the vector unchanged.
    request.arguments = {"-AppleLanguages", "(de)", "two words"};
    request.environment = {{"FOO", "1"}, {"API_TOKEN", "s3cret value"}};
    const Command command = ExecutionCommandFactory{SystemPaths()}.simulatorLaunchCommand(request);

    QCOMPARE(command.arguments,
             QStringList({"simctl",
                          "launch",
                          "--console",
                          "--terminate-running-process",
                          "6F1C2F7A-3B7E-4E43-9A0B-1F1D2C3B4A59",
                          "com.example.App",
                          "-AppleLanguages",
                          "(de)",
                          "two words"}));
    // A simulator launch also sets NSUnbufferedIO to YES.
    QCOMPARE(command.environment.value("NSUnbufferedIO"), QStringLiteral("YES"));
    QCOMPARE(command.environment.value("SIMCTL_CHILD_FOO"), QStringLiteral("1"));
    QCOMPARE(command.environment.value("SIMCTL_CHILD_API_TOKEN"), QStringLiteral("s3cret value"));
    // The unprefixed names must be absent, and so must the device tool's prefix.
    QVERIFY(!command.environment.contains("FOO"));
    QVERIFY(!command.environment.contains("API_TOKEN"));
    QVERIFY(!command.environment.contains("DEVICECTL_CHILD_FOO"));
    // Only the display text quotes.
    QVERIFY(command.displayString().endsWith(
            " com.example.App -AppleLanguages '(de)' 'two words'"));
}

// Install passes the built app from the request and carries no prefixed launch environment. Launch
// adds the bundle identifier and then the request's arguments, and prefixes the environment with
// DEVICECTL_CHILD_.
void TestExecutionCommandFactory::deviceInstallAndLaunch()
{
    ExecutionRequest request = sampleRequest(deviceDestination());
    request.arguments = {"--verbose"};
    request.environment = {{"FOO", "1"}};
    const ExecutionCommandFactory factory{SystemPaths()};

    const Command install = factory.deviceInstallCommand(request);
    QCOMPARE(install.arguments,
             QStringList({"devicectl",
                          "device",
                          "install",
                          "app",
                          "--device",
                          "00008110-001A2B3C4D5E6F70",
                          "/tmp/DerivedData/Build/Products/Debug-iphonesimulator/App.app"}));
    QVERIFY(!install.environment.contains("DEVICECTL_CHILD_FOO"));
    QCOMPARE(install.currentDirectoryURL, QUrl::fromLocalFile("/Users/me/App"));

    const Command launch = factory.deviceLaunchCommand(request);
    QCOMPARE(launch.arguments,
             QStringList({"devicectl",
                          "device",
                          "process",
                          "launch",
                          "--device",
                          "00008110-001A2B3C4D5E6F70",
                          "--terminate-existing",
                          "--console",
                          "com.example.App",
                          "--verbose"}));
    QCOMPARE(launch.environment.value("DEVICECTL_CHILD_FOO"), QStringLiteral("1"));
    QVERIFY(!launch.environment.contains("FOO"));
    // A device launch gets neither NSUnbufferedIO nor the simulator prefix.
    QVERIFY(!launch.environment.contains("NSUnbufferedIO"));
    QVERIFY(!launch.environment.contains("SIMCTL_CHILD_FOO"));
}

// With an empty request environment, each launch environment equals xcodeToolEnvironment for the
// configuration's developer directory, plus NSUnbufferedIO for the simulator. The bundle
// identifier is then the last argument.
void TestExecutionCommandFactory::emptyLaunchEnvironment()
{
    const ExecutionRequest request = sampleRequest(simulatorDestination());
    const ExecutionCommandFactory factory{SystemPaths()};
    const auto inherited
            = Command::xcodeToolEnvironment(request.configuration.xcode.developerDirectory);

    auto simulatorExpected = inherited;
    simulatorExpected.insert("NSUnbufferedIO", "YES");
    const Command simulator = factory.simulatorLaunchCommand(request);
    QCOMPARE(simulator.environment, simulatorExpected);
    QCOMPARE(simulator.arguments.last(), QStringLiteral("com.example.App"));

    ExecutionRequest deviceRequest = sampleRequest(deviceDestination());
    const Command device = factory.deviceLaunchCommand(deviceRequest);
    QCOMPARE(device.environment, inherited);
    QCOMPARE(device.arguments.last(), QStringLiteral("com.example.App"));
}

// An inherited SIMCTL_CHILD_FOO is overwritten by the request's FOO, while the inherited plain FOO
// is left alone.
void TestExecutionCommandFactory::prefixedNamesReplaceInheritedOnes()
{
    qputenv("SIMCTL_CHILD_FOO", "inherited");
    qputenv("FOO", "inherited");
    ExecutionRequest request = sampleRequest(simulatorDestination());
    request.environment = {{"FOO", "mine"}};
    const Command command = ExecutionCommandFactory{SystemPaths()}.simulatorLaunchCommand(request);
    QCOMPARE(command.environment.value("SIMCTL_CHILD_FOO"), QStringLiteral("mine"));
    // The application's own variable stays what it was: the launch environment never goes in
    // unprefixed.
    QCOMPARE(command.environment.value("FOO"), QStringLiteral("inherited"));
}

// Empty names, names containing = and names containing a NUL character are dropped for both tools.
// Only OK survives, so exactly one prefixed name remains.
void TestExecutionCommandFactory::namesNoToolCouldPassAreSkipped()
{
    ExecutionRequest request = sampleRequest(simulatorDestination());
    request.environment = {{"", "empty name"},
                           {"A=B", "equals"},
                           {QString("NU") + QChar(0) + "L", "nul"},
                           {"OK", "kept"}};
    const ExecutionCommandFactory factory{SystemPaths()};
    for (const Command &command :
         {factory.simulatorLaunchCommand(request), factory.deviceLaunchCommand(request)}) {
        QStringList prefixed;
        // Only prefixed names are counted, because the rest of the environment is inherited from
        // the test process.
        for (const QString &name : command.environment.keys()) {
            if (name.startsWith("SIMCTL_CHILD_") || name.startsWith("DEVICECTL_CHILD_"))
                prefixed << name;
        }
        QCOMPARE(prefixed.size(), 1);
        QVERIFY(prefixed.first().endsWith("_OK"));
    }
}

// A DEVELOPER_DIR in the process environment loses to the configuration's value for install,
// device launch and simulator launch alike.
void TestExecutionCommandFactory::configurationsDeveloperDirectoryWins()
{
    qputenv("DEVELOPER_DIR", "/Applications/Xcode-beta.app/Contents/Developer");
    const ExecutionRequest request = sampleRequest(deviceDestination());
    const ExecutionCommandFactory factory{SystemPaths()};
    for (const Command &command : {factory.deviceInstallCommand(request),
                                   factory.deviceLaunchCommand(request),
                                   factory.simulatorLaunchCommand(request)})
        QCOMPARE(command.environment.value("DEVELOPER_DIR"),
                 QStringLiteral("/Applications/Xcode.app/Contents/Developer"));
}

void TestExecutionCommandFactory::xcrunIsTakenUnderTheSystemRoot()
{
    // A SystemPaths given a root puts xcrun under that root, and executableName is just the file
    // name of that path.
    const ExecutionCommandFactory factory{SystemPaths("/tmp/root")};
    const Command command
            = factory.xcrunCommand({"simctl"}, sampleConfiguration(simulatorDestination()));
    QCOMPARE(command.executableURL, QUrl::fromLocalFile("/tmp/root/usr/bin/xcrun"));
    QCOMPARE(command.executableName(), QStringLiteral("xcrun"));
}

QS_REGISTER_TEST(TestExecutionCommandFactory);
#include "tst_ExecutionCommandFactory.moc"
