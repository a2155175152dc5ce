#include "LauncherFiles.h"
#include "Process/ProcessRunner.h"
#include "Services/CommandLauncherAdministratorScript.h"
#include "Services/CommandLauncherScripts.h"
#include "Services/CommandLineToolInstaller.h"
#include "ViewModels/Settings/CommandLineToolSettingsModel.h"
#include "support/CoroutineTest.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

using Replacement = CommandLauncherReplacement;
using State = CommandLineToolInstallationState;

// The whole privileged road: the installer and the settings model run "/usr/bin/osascript" of a
// stand-in root, which carries out the administrator script's shell command for real against
// the root's "/usr/local/bin".
class TestCommandLauncherEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void install_data();
    void install();
    void uninstall_data();
    void uninstall();
    void installMakesTheFolder();
    void pathsNeedingQuotesStayPaths();
    void scriptRefusesWhatTheInstallerWouldNeverSend_data();
    void scriptRefusesWhatTheInstallerWouldNeverSend();
    void aLineFeedInAPathIsRefusedBeforeAnythingRuns_data();
    void aLineFeedInAPathIsRefusedBeforeAnythingRuns();
    void standinRunsOnlyTheAdministratorScript_data();
    void standinRunsOnlyTheAdministratorScript();
    void cancelledPromptChangesNothing();
    void settingsModelRoad();
    void settingsModelRefusesAnotherDestination();

private:
    // Returns false for an unknown item name, so a misspelt data row fails its QVERIFY instead of
    // quietly testing an empty path.
    bool setUp(const QString &item) const;
    // What is at the launcher path, links not followed: "file <mode> <text>", "link <target>",
    // "folder" or "nothing".
    QString launcherItem() const;
    // An empty folder argument selects the shared temporary folder that cleanup checks.
    CommandLineToolInstaller installer(const QString &temporaryFolder = {}) const;
    // The settings model over the real installer of the stand-in root.
    std::unique_ptr<CommandLineToolSettingsModel> makeModel(
            const QString &installationPath = CommandLauncherScripts::installationPath()) const;
    QString launcher() const { return m_root->pathOf(QStringLiteral("/usr/local/bin/quillstem")); }
    QString tool() const
    {
        return m_outside.filePath(
                QStringLiteral("Applications/Quillstem.app/Contents/Helpers/quillstem"));
    }
    QString temporaryFolder() const { return m_outside.filePath(QStringLiteral("tmp")); }
    // The shell command's status 73 as osascript reports it. A folder in the way also makes
    // cmp complain, and that complaint becomes the message instead.
    static QString refusal(const QString &item)
    {
        // A folder at the launcher path makes cmp complain, so its message ends with cmp's
        // complaint and the status.
        if (item == QLatin1String("folder"))
            return QStringLiteral(": Is a directory (73)");
        return QStringLiteral("execution error: The command exited with a non-zero status. (73)");
    }

    // Armed at the end of init; cleanup fails the test with the text verify returns when that text
    // is not empty.
    ProcessGuard m_guard;
    // Rebuilt in every init and released in cleanup, so no test sees another's launcher.
    std::unique_ptr<StandinRoot> m_root;
    // Unlike the root, this folder lives as long as the test object, so files written here by one
    // test remain during later tests; init rewrites the tool each time.
    QTemporaryDir m_outside;
};

void TestCommandLauncherEndToEnd::init()
{
    m_root = std::make_unique<StandinRoot>();
    // A failed QVERIFY2 in init skips the test function and reports the root's own error text.
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    QVERIFY(m_outside.isValid());
    QVERIFY(QDir().mkpath(temporaryFolder()));
    QVERIFY(LauncherFiles::writeFile(tool(), "#!/bin/sh\necho helper\n", true));
    QVERIFY(QFileInfo(m_root->pathOf(QStringLiteral("/usr/local/bin"))).isDir());
    QVERIFY(CommandLauncherScripts::isExecutableFile(
            m_root->pathOf(QStringLiteral("/usr/bin/osascript"))));
    // Arming comes last, after every check above has passed.
    m_guard.arm();
}

void TestCommandLauncherEndToEnd::cleanup()
{
    // No launcher text is left behind, whatever the outcome.
    QCOMPARE(LauncherFiles::namesIn(temporaryFolder()), QStringList());
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
    // Released only after the checks above, so the guard and the folder check see the state the
    // test left.
    m_root.reset();
}

CommandLineToolInstaller TestCommandLauncherEndToEnd::installer(const QString &folder) const
{
    return CommandLineToolInstaller(m_root->systemPaths(),
                                    folder.isEmpty() ? temporaryFolder() : folder);
}

std::unique_ptr<CommandLineToolSettingsModel> TestCommandLauncherEndToEnd::makeModel(
        const QString &installationPath) const
{
    // One installer backs both the install action and the uninstall action.
    const CommandLineToolInstaller privileged = installer();
    return std::make_unique<CommandLineToolSettingsModel>(
            QUrl::fromLocalFile(tool()),
            QUrl::fromLocalFile(installationPath),
            m_root->systemPaths(),
            CommandLineToolSettingsModel::installAction(privileged),
            CommandLineToolSettingsModel::uninstallAction(privileged));
}

bool TestCommandLauncherEndToEnd::setUp(const QString &item) const
{
    const QString path = launcher();
    // init makes a fresh root each time, so doing nothing leaves the launcher path empty.
    if (item == QLatin1String("nothing"))
        return true;
    if (item == QLatin1String("current launcher"))
        return LauncherFiles::writeFile(
                path, CommandLauncherScripts::launcherScript().toUtf8(), true);
    if (item == QLatin1String("previous launcher"))
        return LauncherFiles::writeFile(
                path, CommandLauncherScripts::previousLauncherScript().toUtf8(), true);
    if (item == QLatin1String("legacy launcher"))
        return LauncherFiles::writeFile(
                path, CommandLauncherScripts::legacyLauncherScript().toUtf8(), true);
    if (item == QLatin1String("current launcher without the run bit"))
        return LauncherFiles::writeFile(
                path, CommandLauncherScripts::launcherScript().toUtf8(), false);
    // Differs from the current launcher by one trailing byte; install and uninstall both refuse
    // it, so the match must be exact.
    if (item == QLatin1String("current launcher plus a line feed"))
        return LauncherFiles::writeFile(
                path, CommandLauncherScripts::launcherScript().toUtf8() + '\n', true);
    if (item == QLatin1String("another file"))
        return LauncherFiles::writeFile(path, "#!/bin/sh\necho mine\n", true);
    // mkpath makes the launcher path a folder that is not empty, since it holds "inside".
    if (item == QLatin1String("folder"))
        return QDir().mkpath(path + QStringLiteral("/inside"));
    if (item == QLatin1String("link to the tool"))
        return LauncherFiles::makeLink(tool(), path);
    // The target lies outside the root and holds known text, so install can prove a link is
    // replaced and its target left untouched.
    if (item == QLatin1String("link to another file"))
        return LauncherFiles::writeFile(
                       m_outside.filePath(QStringLiteral("mine")), "keep me\n", true)
                && LauncherFiles::makeLink(m_outside.filePath(QStringLiteral("mine")), path);
    // The target does not exist, so the link dangles; lstat-based checks still see it.
    if (item == QLatin1String("dangling link"))
        return LauncherFiles::makeLink(
                QStringLiteral("/Applications/Gone.app/Contents/Helpers/quillstem"), path);
    return false;
}

QString TestCommandLauncherEndToEnd::launcherItem() const
{
    const QString path = launcher();
    // Links are tested first because isDir and readFile follow links: a link to a folder would
    // otherwise read as "folder", and a link to the tool as a file.
    if (const auto target = CommandLauncherScripts::storedLinkTarget(path))
        return QStringLiteral("link ") + *target;
    if (!LauncherFiles::itemExists(path))
        return QStringLiteral("nothing");
    if (QFileInfo(path).isDir())
        return QStringLiteral("folder");
    // The mode is printed in octal, so 0755 gives "file 755 " followed by the text and 0644 gives
    // "file 644 ".
    return QStringLiteral("file %1 %2")
            .arg(QString::number(LauncherFiles::modeOf(path), 8),
                 QString::fromUtf8(LauncherFiles::readFile(path)));
}

void TestCommandLauncherEndToEnd::install_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<Replacement>("replacement");
    QTest::addColumn<bool>("installs");
    // Row names join the item and the mode, e.g. "another file, confirmed".
    auto row = [](const char *item, Replacement replacement, const char *how, bool installs) {
        QTest::addRow("%s, %s", item, how) << QString::fromLatin1(item) << replacement << installs;
    };
    // With no replacement allowed, anything at the path is refused, even the current launcher.
    for (const char *item : {"current launcher", "another file", "dangling link"})
        row(item, Replacement::none, "no replacement", false);
    // managedOnly replaces what counts as the application's own launcher: the legacy, previous and
    // current scripts, a link to the tool, or the current text without the run bit.
    for (const char *item : {"legacy launcher",
                             "previous launcher",
                             "current launcher",
                             "link to the tool",
                             "current launcher without the run bit"})
        row(item, Replacement::managedOnly, "Quillstem's own", true);
    // managedOnly refuses everything else, including the current text plus one line feed and a
    // folder.
    for (const char *item : {"another file",
                             "current launcher plus a line feed",
                             "link to another file",
                             "dangling link",
                             "folder"})
        row(item, Replacement::managedOnly, "Quillstem's own", false);
    // A confirmed replacement also takes another's file or link, a dangling one included.
    for (const char *item : {"another file", "link to another file", "dangling link"})
        row(item, Replacement::confirmed, "confirmed", true);
    // An empty launcher path installs under every mode; the row name uses replaceFlag's text for
    // the mode.
    for (const Replacement replacement :
         {Replacement::none, Replacement::managedOnly, Replacement::confirmed})
        row("nothing", replacement, qPrintable(replaceFlag(replacement)), true);
}

void TestCommandLauncherEndToEnd::install()
{
    QFETCH(QString, item);
    QFETCH(Replacement, replacement);
    QFETCH(bool, installs);
    QVERIFY(setUp(item));
    // Taken before the run so a refusal can be shown to have changed nothing.
    const QString before = launcherItem();

    QS_AWAIT(result,
             installer().install(
                     QUrl::fromLocalFile(tool()), QUrl::fromLocalFile(launcher()), replacement));
    // Success means a regular file with mode 755 and the current script's exact text, which
    // inspect also classifies as current.
    if (installs) {
        QVERIFY_EXPECTED(result);
        QCOMPARE(launcherItem(),
                 QStringLiteral("file 755 ") + CommandLauncherScripts::launcherScript());
        QCOMPARE(CommandLauncherScripts::inspect(launcher()),
                 CommandLauncherScripts::Match::current);
    } else {
        QVERIFY(!result);
        // The refusal arrives as a non-zero exit: osascript ends with status 1, and the shell
        // command's status 73 appears only at the end of the description.
        QCOMPARE(result.error().commandError.kind, CommandRunnerError::Kind::nonZeroExit);
        QCOMPARE(result.error().commandError.result->terminationStatus, 1);
        QVERIFY2(result.error().description().endsWith(refusal(item)),
                 qPrintable(result.error().description()));
        QCOMPARE(launcherItem(), before);
    }
    // A link is replaced, never written through.
    if (item == QLatin1String("link to another file"))
        QCOMPARE(LauncherFiles::readFile(m_outside.filePath(QStringLiteral("mine"))),
                 QByteArray("keep me\n"));
}

void TestCommandLauncherEndToEnd::uninstall_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("removes");
    // Only items recognized as the application's launcher are removed; "link to the tool" points
    // at tool().
    for (const char *item : {"current launcher",
                             "previous launcher",
                             "legacy launcher",
                             "link to the tool",
                             "current launcher without the run bit"})
        QTest::newRow(item) << QString::fromLatin1(item) << true;
    // An empty launcher path is also refused, so uninstalling when nothing is there reports an
    // error.
    for (const char *item : {"current launcher plus a line feed",
                             "another file",
                             "link to another file",
                             "dangling link",
                             "folder",
                             "nothing"})
        QTest::newRow(item) << QString::fromLatin1(item) << false;
}

void TestCommandLauncherEndToEnd::uninstall()
{
    QFETCH(QString, item);
    QFETCH(bool, removes);
    QVERIFY(setUp(item));
    const QString before = launcherItem();
    QS_AWAIT(result,
             installer().uninstall(QUrl::fromLocalFile(tool()), QUrl::fromLocalFile(launcher())));
    if (removes) {
        QVERIFY_EXPECTED(result);
        QCOMPARE(launcherItem(), QStringLiteral("nothing"));
        // Removing a link to the tool leaves the tool itself in place and executable.
        QVERIFY(CommandLauncherScripts::isExecutableFile(tool()));
    } else {
        QVERIFY(!result);
        QVERIFY2(result.error().description().endsWith(refusal(item)),
                 qPrintable(result.error().description()));
        QCOMPARE(launcherItem(), before);
    }
}

void TestCommandLauncherEndToEnd::installMakesTheFolder()
{
    // Removing "/usr/local" under the root also drops its bin folder, so the install has to create
    // the folder before writing the launcher.
    QVERIFY(QDir(m_root->pathOf(QStringLiteral("/usr/local"))).removeRecursively());
    QS_AWAIT(result,
             installer().install(QUrl::fromLocalFile(tool()),
                                 QUrl::fromLocalFile(launcher()),
                                 Replacement::none));
    QVERIFY_EXPECTED(result);
    QCOMPARE(CommandLauncherScripts::inspect(launcher()), CommandLauncherScripts::Match::current);
}

// Quotes, spaces and shell syntax in the application's location and the temporary folder reach
// the shell as plain text.
void TestCommandLauncherEndToEnd::pathsNeedingQuotesStayPaths()
{
    // Any of the shell substitutions in the awkward name would create this marker if a shell
    // evaluated the path as code.
    const QString marker = m_outside.filePath(QStringLiteral("pwned"));
    // The folder name mixes both kinds of quote, $(...), a semicolon and backticks, each trying to
    // touch the marker.
    const QString awkward = m_outside.filePath(
            QStringLiteral("It's \"mine\" $(touch %1); touch '%1' `touch %1`").arg(marker));
    const QString awkwardTool
            = awkward + QStringLiteral("/Quillstem.app/Contents/Helpers/quillstem");
    // The temporary folder adds a space and single quotes of its own.
    const QString awkwardTemporary = awkward + QStringLiteral("/tmp 'x'");
    QVERIFY(LauncherFiles::writeFile(awkwardTool, "#!/bin/sh\n", true));
    QVERIFY(QDir().mkpath(awkwardTemporary));
    const CommandLineToolInstaller quoted = installer(awkwardTemporary);

    // A link to the awkward tool counts as the application's own under managedOnly, so the install
    // replaces it.
    QVERIFY(LauncherFiles::makeLink(awkwardTool, launcher()));
    QS_AWAIT(replaced,
             quoted.install(QUrl::fromLocalFile(awkwardTool),
                            QUrl::fromLocalFile(launcher()),
                            Replacement::managedOnly));
    QVERIFY_EXPECTED(replaced);
    QCOMPARE(CommandLauncherScripts::inspect(launcher()), CommandLauncherScripts::Match::current);

    // The install left a regular file; it is replaced by a new link so the uninstall also meets a
    // link to the awkward tool.
    QVERIFY(QFile::remove(launcher()));
    QVERIFY(LauncherFiles::makeLink(awkwardTool, launcher()));
    QS_AWAIT(removed,
             quoted.uninstall(QUrl::fromLocalFile(awkwardTool), QUrl::fromLocalFile(launcher())));
    QVERIFY_EXPECTED(removed);
    QCOMPARE(launcherItem(), QStringLiteral("nothing"));

    QVERIFY(!LauncherFiles::itemExists(marker));
    // cleanup checks only the default temporary folder, so the awkward one is checked here.
    QCOMPARE(LauncherFiles::namesIn(awkwardTemporary), QStringList());
}

void TestCommandLauncherEndToEnd::scriptRefusesWhatTheInstallerWouldNeverSend_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("error");
    const QString destination = QStringLiteral("{root}/usr/local/bin/quillstem");
    const QString invalidDestination
            = QStringLiteral("execution error: Invalid Quillstem command destination (-2700)");
    const QString invalidAction
            = QStringLiteral("execution error: Invalid Quillstem command action (-2700)");
    QTest::newRow("another name") << "install"
                                  << "{root}/usr/local/bin/quillstem2" << invalidDestination;
    QTest::newRow("not standardized") << "install"
                                      << "{root}/usr/local/bin/./quillstem" << invalidDestination;
    QTest::newRow("outside the root") << "uninstall"
                                      << "/usr/local/bin/quillstem" << invalidDestination;
    QTest::newRow("unknown action") << "reinstall" << destination << invalidAction;
    QTest::newRow("action in capitals") << "INSTALL" << destination << invalidAction;
}

void TestCommandLauncherEndToEnd::scriptRefusesWhatTheInstallerWouldNeverSend()
{
    QFETCH(QString, action);
    QFETCH(QString, destination);
    QFETCH(QString, error);
    destination.replace(QStringLiteral("{root}"), m_root->path());
    // The three file names are never created beforehand; cleanup's check of the temporary folder
    // then shows the script left none of them behind.
    const CommandLineToolInstaller::TemporaryFiles files{temporaryFolder() + QStringLiteral("/a"),
                                                         temporaryFolder() + QStringLiteral("/b"),
                                                         temporaryFolder() + QStringLiteral("/c")};
    // Builds the osascript command directly, skipping the installer's own checks, with confirmed
    // replacement, the mode that allows the most.
    const Command command = CommandLineToolInstaller::privilegedCommand(
            m_root->systemPaths(), action, tool(), files, destination, Replacement::confirmed);
    ProcessRunner runner;
    // The run itself succeeds; the refusal shows only as status 1 and the standard-error text.
    QS_AWAIT(result, runner.run(command));
    QVERIFY_EXPECTED(result);
    QCOMPARE(result->terminationStatus, 1);
    QVERIFY2(result->standardError.trimmed().endsWith(error), qPrintable(result->standardError));
    QCOMPARE(launcherItem(), QStringLiteral("nothing"));
}

void TestCommandLauncherEndToEnd::aLineFeedInAPathIsRefusedBeforeAnythingRuns_data()
{
    QTest::addColumn<bool>("throughTheInstaller");
    QTest::addColumn<QString>("action");
    // Four rows: installer or script alone, each with uninstall and install.
    for (const bool installer : {true, false}) {
        for (const QString &action : {CommandLauncherAdministratorScript::uninstallAction(),
                                      CommandLauncherAdministratorScript::installAction()}) {
            QTest::addRow("%s, %s", installer ? "installer" : "script alone", qPrintable(action))
                    << installer << action;
        }
    }
}

// The link check reads the link's target against the source line by line: with a line feed in
// the application's path, a link to the part before it would pass for ours and go.
void TestCommandLauncherEndToEnd::aLineFeedInAPathIsRefusedBeforeAnythingRuns()
{
    QFETCH(bool, throughTheInstaller);
    QFETCH(QString, action);
    // The file at the prefix gives the launcher link a real executable target, the part of the
    // path before the line feed.
    const QString prefix = m_outside.filePath(QStringLiteral("Apps"));
    const QString splitTool
            = prefix + QStringLiteral("\n/Quillstem.app/Contents/Helpers/quillstem");
    QVERIFY(LauncherFiles::writeFile(splitTool, "#!/bin/sh\n", true));
    QVERIFY(LauncherFiles::writeFile(prefix, "#!/bin/sh\necho mine\n", true));
    QVERIFY(LauncherFiles::makeLink(prefix, launcher()));
    const QString before = launcherItem();

    if (throughTheInstaller) {
        const bool installs = action == CommandLauncherAdministratorScript::installAction();
        QS_AWAIT(result,
                 installs ? installer().install(QUrl::fromLocalFile(splitTool),
                                                QUrl::fromLocalFile(launcher()),
                                                Replacement::managedOnly)
                          : installer().uninstall(QUrl::fromLocalFile(splitTool),
                                                  QUrl::fromLocalFile(launcher())));
        QVERIFY(!result);
        // The installer refuses before running anything; its description shows the line feed as
        // the two characters backslash and n.
        QCOMPARE(result.error(), CommandLineToolInstallerError::lineFeedInPath(splitTool));
        QCOMPARE(result.error().description(),
                 QStringLiteral("Quillstem cannot change its command while a path holds a line "
                                "break: %1\\n/Quillstem.app/Contents/Helpers/quillstem.")
                         .arg(prefix));
    } else {
        const CommandLineToolInstaller::TemporaryFiles files{
                temporaryFolder() + QStringLiteral("/a"),
                temporaryFolder() + QStringLiteral("/b"),
                temporaryFolder() + QStringLiteral("/c")};
        // Without the installer, the script itself refuses the path and reports "Invalid ...
        // command path".
        const Command command
                = CommandLineToolInstaller::privilegedCommand(m_root->systemPaths(),
                                                              action,
                                                              splitTool,
                                                              files,
                                                              launcher(),
                                                              Replacement::managedOnly);
        ProcessRunner runner;
        QS_AWAIT(result, runner.run(command));
        QVERIFY_EXPECTED(result);
        QCOMPARE(result->terminationStatus, 1);
        QVERIFY2(result->standardError.trimmed().endsWith(
                         QStringLiteral("execution error: Invalid Quillstem command path (-2700)")),
                 qPrintable(result->standardError));
    }
    // Both routes leave the launcher link exactly as it was.
    QCOMPARE(launcherItem(), before);
}

void TestCommandLauncherEndToEnd::standinRunsOnlyTheAdministratorScript_data()
{
    QTest::addColumn<QStringList>("arguments");
    const QString script = CommandLauncherAdministratorScript::text();
    QTest::newRow("another script")
            << QStringList{"-e", "do shell script \"touch /tmp/x\"", "--", "install"};
    QTest::newRow("script changed by one character")
            << QStringList{"-e", QString(script).replace("exit 73", "exit 74"), "--", "install"};
    // These two rows keep the script but drop "-e" or "--", testing the shape of the arguments.
    QTest::newRow("no -e") << QStringList{script, "--", "install"};
    QTest::newRow("no --") << QStringList{"-e", script, "install"};
}

void TestCommandLauncherEndToEnd::standinRunsOnlyTheAdministratorScript()
{
    QFETCH(QStringList, arguments);
    const Command command{QUrl::fromLocalFile(m_root->pathOf(QStringLiteral("/usr/bin/osascript"))),
                          arguments,
                          Command::applicationEnvironment()};
    ProcessRunner runner;
    QS_AWAIT(result, runner.run(command));
    QVERIFY_EXPECTED(result);
    QCOMPARE(result->terminationStatus, 1);
    // Every refusal writes something to standard error and creates nothing at the launcher path.
    QVERIFY(!result->standardError.isEmpty());
    QCOMPARE(launcherItem(), QStringLiteral("nothing"));
}

void TestCommandLauncherEndToEnd::cancelledPromptChangesNothing()
{
    const QString cancelled = QStringLiteral("0:2310: execution error: User canceled. (-128)");
    QVERIFY(m_root->setAnswer(
            QStringLiteral("osascript"),
            QJsonObject{{QStringLiteral("standardError"), cancelled + QLatin1Char('\n')},
                        {QStringLiteral("exitStatus"), 1}}));
    QVERIFY(setUp(QStringLiteral("legacy launcher")));
    const QString before = launcherItem();
    // owned keeps the model alive while the reference is used below.
    const auto owned = makeModel();
    CommandLineToolSettingsModel &model = *owned;
    model.refresh();
    // A legacy launcher reads as an available update.
    QCOMPARE(model.state(), State::updateAvailable());
    QVERIFY(QuillstemTest::runTask(model.install(false)));
    // A cancelled prompt leaves the state where it was and the model no longer working.
    QCOMPARE(model.state(), State::updateAvailable());
    QCOMPARE(model.errorMessage(), cancelled);
    QVERIFY(!model.isWorking());
    QCOMPARE(launcherItem(), before);
}

void TestCommandLauncherEndToEnd::settingsModelRoad()
{
    QVERIFY(setUp(QStringLiteral("link to the tool")));
    const auto owned = makeModel();
    CommandLineToolSettingsModel &model = *owned;
    model.refresh();
    // A link to the tool also reads as an available update.
    QCOMPARE(model.state(), State::updateAvailable());

    // Update: the link gives way to the current launcher.
    QVERIFY(QuillstemTest::runTask(model.install(false)));
    QCOMPARE(model.errorMessage(), std::nullopt);
    QCOMPARE(model.state(), State::installed());
    QCOMPARE(launcherItem(),
             QStringLiteral("file 755 ") + CommandLauncherScripts::launcherScript());

    // Removal, then a fresh install.
    QVERIFY(QuillstemTest::runTask(model.uninstall()));
    QCOMPARE(model.state(), State::notInstalled());
    QVERIFY(QuillstemTest::runTask(model.install(false)));
    QCOMPARE(model.state(), State::installed());

    // Someone else's file: only a confirmed install replaces it.
    QVERIFY(QFile::remove(launcher()));
    QVERIFY(setUp(QStringLiteral("another file")));
    model.refresh();
    QCOMPARE(model.state(), State::conflict(QStringLiteral("/usr/local/bin/quillstem")));
    // Neither an unconfirmed install nor an uninstall touches another's file: its text and mode
    // stay the same, and no error message remains.
    QVERIFY(QuillstemTest::runTask(model.install(false)));
    QVERIFY(QuillstemTest::runTask(model.uninstall()));
    QCOMPARE(launcherItem(), QStringLiteral("file 755 #!/bin/sh\necho mine\n"));
    QCOMPARE(model.errorMessage(), std::nullopt);
    // Passing true confirms the replacement, so the other file gives way.
    QVERIFY(QuillstemTest::runTask(model.install(true)));
    QCOMPARE(model.state(), State::installed());
    QCOMPARE(model.errorMessage(), std::nullopt);
}

void TestCommandLauncherEndToEnd::settingsModelRefusesAnotherDestination()
{
    QVERIFY(setUp(QStringLiteral("nothing")));
    // The model is given an installation path other than the one the application accepts.
    const auto owned = makeModel(QStringLiteral("/usr/local/bin/quillstem-other"));
    CommandLineToolSettingsModel &model = *owned;
    model.refresh();
    QCOMPARE(model.state(), State::notInstalled());
    QVERIFY(QuillstemTest::runTask(model.install(false)));
    // The model refuses before running anything: state stays notInstalled and nothing appears at
    // the other path.
    QCOMPARE(model.errorMessage(),
             QStringLiteral("Quillstem only installs its command at /usr/local/bin/quillstem."));
    QCOMPARE(model.state(), State::notInstalled());
    QVERIFY(!LauncherFiles::itemExists(
            m_root->pathOf(QStringLiteral("/usr/local/bin/quillstem-other"))));
}

// The test class is declared in this .cpp, so the moc output included below supplies its
// meta-object code.
QS_REGISTER_TEST(TestCommandLauncherEndToEnd);
#include "tst_CommandLauncherEndToEnd.moc"
