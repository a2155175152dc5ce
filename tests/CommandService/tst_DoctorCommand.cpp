/*
 * Checks what the doctor command reports about the launcher, the socket and the saved
 * configurations. Each test gets a fresh StandinRoot and may write an item at the launcher path
 * inside it. It then saves configurations through a ServiceFixture, sends doctor and compares the
 * returned checks. The first four checks are command protocol, same-user socket, command
 * installation and saved configurations. When a configuration is saved as active, checks for its
 * project, Xcode and destination follow. ProcessGuard is armed in init and verified in cleanup
 * after the root is released, and anything it reports fails the test.
 */
#include "ServiceFixture.h"
#include "Services/CommandLauncherScripts.h"
#include "StandinProjects.h"
#include "support/ConfigurationFixtures.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unistd.h>

using Status = QuillstemCommandDoctorCheckStatus;

namespace {

// The launcher location as the doctor names it. install maps it into the root with pathOf, and the
// expected messages in commandInstallation_data quote it word for word.
const QString launcherPath = QStringLiteral("/usr/local/bin/quillstem");

// Produces text of the same length that differs in exactly one place: the middle character becomes
// 'x', or 'y' if it already was 'x', so the result never equals the input. For a 10-character
// text, index 5 is changed. The text must not be empty, since index 0 of an empty string does not
// exist.
QString changedByOneCharacter(QString text)
{
    const qsizetype middle = text.size() / 2;
    text[middle] = text.at(middle) == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
    return text;
}

} // namespace

class TestDoctorCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Arming the guard before the root is built means everything started from here on is covered
    // by the leak check in cleanup.
    void init()
    {
        m_guard.arm();
        m_root = std::make_unique<StandinRoot>();
        QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    }
    // The root is released before verify so that whatever it owns is torn down first and is not
    // reported as a leak.
    void cleanup()
    {
        m_root.reset();
        const QString leak = m_guard.verify();
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    void commandInstallation_data();
    void commandInstallation();
    void withoutConfigurations();
    void everythingInOrder();
    void aProjectThatIsGone();
    void aDestinationNoLongerListed();
    void aListingThatFails();
    void theSocketPathOfTheEnvironment();

private:
    // Writes the launcher path's item: a file with the text and mode, or a link to `text`.
    bool install(const QString &text, QFile::Permissions permissions, bool asLink = false) const
    {
        // pathOf places the launcher inside this test's root, and mkpath creates its missing
        // parent folders.
        const QString path = m_root->pathOf(launcherPath);
        QDir().mkpath(QFileInfo(path).path());
        // Clearing the path first is needed because symlink fails when the path already exists,
        // and opening a leftover link for writing would write through to its target.
        QFile::remove(path);
        if (asLink)
            return ::symlink(text.toUtf8().constData(), path.toUtf8().constData()) == 0;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Text that starts with "bytes:" is read as hex after those six characters and written
        // raw, which lets a row supply bytes that are not UTF-8. Any other text is written as
        // UTF-8.
        file.write(text.startsWith(QLatin1String("bytes:"))
                           ? QByteArray::fromHex(text.mid(6).toLatin1())
                           : text.toUtf8());
        file.close();
        // The mode is set after the content is written, so a row without the execute bit still
        // gets its content. A failure here makes install return false.
        return file.setPermissions(permissions);
    }

    // Builds an active-ready configuration whose Xcode paths, project path and mac destination
    // identifier all point into the root, so the selected-project, selected-Xcode and
    // selected-destination checks can pass.
    RunnerConfiguration sampleConfiguration() const
    {
        RunnerConfiguration configuration = ConfigurationFixtures::configuration(
                QStringLiteral("Sample"), ConfigurationFixtures::mac());
        configuration.xcode = XcodeInstallation{m_root->xcodeAppPath(),
                                                m_root->developerDirectory(),
                                                QStringLiteral("16.4"),
                                                QStringLiteral("16F6"),
                                                true};
        configuration.container.path = m_root->sampleProjectPath();
        configuration.destination.identifier = StandinProjects::macIdentifier(*m_root);
        return configuration;
    }

    // An answer without a doctor payload yields an empty list, so a failed command shows up as a
    // size mismatch instead of an access to an empty optional.
    static QList<QuillstemCommandDoctorCheck> checksOf(const QuillstemCommandResponse &response)
    {
        return response.doctor ? response.doctor->checks : QList<QuillstemCommandDoctorCheck>{};
    }

    ProcessGuard m_guard;
    std::unique_ptr<StandinRoot> m_root;
};

// Each row pairs what lies at the launcher path with the status and message expected from the
// command-installation check. Only the current script passes; the two earlier scripts are reported
// as outdated.
void TestDoctorCommand::commandInstallation_data()
{
    const auto executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const auto plain = QFile::ReadOwner | QFile::WriteOwner;
    const QString different
            = QStringLiteral("A different executable exists at /usr/local/bin/quillstem.");
    const QString outdated = QStringLiteral(
            "An outdated managed launcher is installed. Reinstall it from Settings.");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QFile::Permissions>("permissions");
    QTest::addColumn<bool>("asLink");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("current") << CommandLauncherScripts::launcherScript() << executable << false
                             << Status::passed
                             << "The running-app-aware managed launcher is installed.";
    QTest::newRow("version 2") << CommandLauncherScripts::previousLauncherScript() << executable
                               << false << Status::warning << outdated;
    QTest::newRow("version 1") << CommandLauncherScripts::legacyLauncherScript() << executable
                               << false << Status::warning << outdated;
    // Matching is exact: a single changed character and a single added final line feed are both
    // reported as a different executable.
    QTest::newRow("current, one character changed")
            << changedByOneCharacter(CommandLauncherScripts::launcherScript()) << executable
            << false << Status::warning << different;
    QTest::newRow("current with a final line feed")
            << CommandLauncherScripts::launcherScript() + QLatin1Char('\n') << executable << false
            << Status::warning << different;
    QTest::newRow("not UTF-8") << "bytes:c328ff" << executable << false << Status::warning
                               << different;
    // The right content without the execute bit is reported exactly like an empty path.
    QTest::newRow("current, not executable")
            << CommandLauncherScripts::launcherScript() << plain << false << Status::warning
            << "No executable command is installed at /usr/local/bin/quillstem.";
    // Empty text makes commandInstallation skip install, so nothing exists at the launcher path.
    QTest::newRow("missing") << "" << plain << false << Status::warning
                             << "No executable command is installed at /usr/local/bin/quillstem.";
    // A symbolic link is recognised by itself rather than by what it points to, and its target is
    // named in the message.
    QTest::newRow("a link to the app's tool")
            << "/Applications/Quillstem.app/Contents/MacOS/quillstem" << executable << true
            << Status::warning
            << "A legacy symbolic link is installed to "
               "/Applications/Quillstem.app/Contents/MacOS/quillstem. Reinstall from Settings "
               "to use the relocation-safe launcher.";
}

// No configuration is saved here, so exactly the four base checks come back, and index 2 is the
// installation check.
void TestDoctorCommand::commandInstallation()
{
    QFETCH(QString, text);
    QFETCH(QFile::Permissions, permissions);
    QFETCH(bool, asLink);
    QFETCH(Status, status);
    QFETCH(QString, message);
    if (!text.isEmpty())
        QVERIFY(install(text, permissions, asLink));
    ServiceFixture f(m_root.get());
    const QList<QuillstemCommandDoctorCheck> checks
            = checksOf(f.send(QuillstemCommandName::doctor));
    QCOMPARE(checks.size(), 4);
    QCOMPARE(
            checks.at(2),
            (QuillstemCommandDoctorCheck{QStringLiteral("command installation"), status, message}));
}

void TestDoctorCommand::withoutConfigurations()
{
    // Owner read and execute, without write, is enough for the launcher to count as installed.
    QVERIFY(install(CommandLauncherScripts::launcherScript(), QFile::ReadOwner | QFile::ExeOwner));
    ServiceFixture f(m_root.get());
    const QuillstemCommandResponse response = f.send(QuillstemCommandName::doctor);
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    QVERIFY(!response.message);
    const QuillstemCommandDoctor &doctor = *response.doctor;
    // The command itself succeeds with no message, yet the single warning for zero saved
    // configurations lowers the overall status to warning.
    QCOMPARE(doctor.overallStatus, Status::warning);
    QCOMPARE(doctor.protocolVersion, 4);
    // With no socket path set in the fixture's environment, the default path is used, and the
    // same-user socket check reports that path as its message.
    QCOMPARE(doctor.socketPath, f.paths.defaultSocketPath());
    QCOMPARE(doctor.checks,
             (QList<QuillstemCommandDoctorCheck>{
                     {QStringLiteral("command protocol"),
                      Status::passed,
                      QStringLiteral("CLI and app are using protocol 4.")},
                     {QStringLiteral("same-user socket"),
                      Status::passed,
                      f.paths.defaultSocketPath()},
                     {QStringLiteral("command installation"),
                      Status::passed,
                      QStringLiteral("The running-app-aware managed launcher is installed.")},
                     {QStringLiteral("saved configurations"),
                      Status::warning,
                      QStringLiteral("0 saved configuration(s).")}}));
}

// Two configurations are saved, but only the one saved as active has its project, Xcode and
// destination checked. The count message at index 3 still counts both, and every check passing
// gives an overall passed.
void TestDoctorCommand::everythingInOrder()
{
    QVERIFY(install(CommandLauncherScripts::launcherScript(), QFile::ReadOwner | QFile::ExeOwner));
    ServiceFixture f(m_root.get());
    f.save(ConfigurationFixtures::configuration(QStringLiteral("Elsewhere")));
    // The second argument true marks this configuration as the one the later checks use; its saved
    // copy supplies the expected project and Xcode paths.
    const RunnerConfiguration active = f.save(sampleConfiguration(), true);
    const QuillstemCommandDoctor doctor = *f.send(QuillstemCommandName::doctor).doctor;
    QCOMPARE(doctor.overallStatus, Status::passed);
    QCOMPARE(doctor.checks.size(), 7);
    QCOMPARE(doctor.checks.at(3).message, QStringLiteral("2 saved configuration(s)."));
    QCOMPARE(doctor.checks.at(4),
             (QuillstemCommandDoctorCheck{
                     QStringLiteral("selected project"), Status::passed, active.container.path}));
    QCOMPARE(doctor.checks.at(5),
             (QuillstemCommandDoctorCheck{
                     QStringLiteral("selected Xcode"), Status::passed, active.xcode.appPath}));
    QCOMPARE(doctor.checks.at(6),
             (QuillstemCommandDoctorCheck{QStringLiteral("selected destination"),
                                          Status::passed,
                                          QStringLiteral("My Mac is available.")}));
}

// With the project folder removed, the project check fails with the missing path as its message,
// which fails the whole doctor. Six checks come back: the Xcode check at index 5 still passes, and
// no destination check follows.
void TestDoctorCommand::aProjectThatIsGone()
{
    QVERIFY(install(CommandLauncherScripts::launcherScript(), QFile::ReadOwner | QFile::ExeOwner));
    QVERIFY(QDir(m_root->pathOf(QStringLiteral("/Projects/SampleApp"))).removeRecursively());
    ServiceFixture f(m_root.get());
    f.save(sampleConfiguration(), true);
    const QuillstemCommandDoctor doctor = *f.send(QuillstemCommandName::doctor).doctor;
    QCOMPARE(doctor.overallStatus, Status::failed);
    QCOMPARE(doctor.checks.size(), 6);
    QCOMPARE(doctor.checks.at(4).status, Status::failed);
    QCOMPARE(doctor.checks.at(4).message, m_root->sampleProjectPath());
    QCOMPARE(doctor.checks.at(5).status, Status::passed);
}

// No launcher is installed here; the active configuration names a simulator that is not listed, so
// the last check fails and names it as "Old Phone".
void TestDoctorCommand::aDestinationNoLongerListed()
{
    ServiceFixture f(m_root.get());
    RunnerConfiguration configuration = sampleConfiguration();
    configuration.destination = ConfigurationFixtures::simulator(QStringLiteral("0000-GONE"),
                                                                 QStringLiteral("Old Phone"));
    f.save(configuration, true);
    const QuillstemCommandDoctor doctor = *f.send(QuillstemCommandName::doctor).doctor;
    QCOMPARE(doctor.overallStatus, Status::failed);
    QCOMPARE(
            doctor.checks.last(),
            (QuillstemCommandDoctorCheck{QStringLiteral("selected destination"),
                                         Status::failed,
                                         QStringLiteral("Old Phone is not currently available.")}));
}

void TestDoctorCommand::aListingThatFails()
{
    // Makes the destination listing answer with an error on standard error and a nonzero exit
    // status.
    QVERIFY(m_root->setAnswer(
            QStringLiteral("xcodebuild -showdestinations"),
            {{QStringLiteral("standardError"), QStringLiteral("xcodebuild: error: broken\n")},
             {QStringLiteral("exitStatus"), 70}}));
    ServiceFixture f(m_root.get());
    f.save(sampleConfiguration(), true);
    const QuillstemCommandResponse response = f.send(QuillstemCommandName::doctor);
    // A failed listing does not fail the command: it stays ok, and the failure appears only in the
    // destination check, whose message carries the tool's error text.
    QCOMPARE(outcome(response), QStringLiteral("ok"));
    const QuillstemCommandDoctorCheck last = response.doctor->checks.last();
    QCOMPARE(last.name, QStringLiteral("selected destination"));
    QCOMPARE(last.status, Status::failed);
    QVERIFY2(last.message.contains(QLatin1String("broken")), qPrintable(last.message));
}

void TestDoctorCommand::theSocketPathOfTheEnvironment()
{
    ServiceFixture f(m_root.get());
    const QString socket = f.folder.filePath(QStringLiteral("elsewhere/q.sock"));
    // The variable is set in the fixture's environment before sending; both the reported
    // socketPath and the same-user socket check at index 1 follow it.
    f.environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socket);
    const QuillstemCommandDoctor doctor = *f.send(QuillstemCommandName::doctor).doctor;
    QCOMPARE(doctor.socketPath, socket);
    QCOMPARE(doctor.checks.at(1).message, socket);
}

QS_REGISTER_TEST(TestDoctorCommand);
#include "tst_DoctorCommand.moc"
