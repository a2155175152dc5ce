/*
 * Pins the three launcher script texts (current, previous and legacy) line by line and byte by
 * byte, and checks how CommandLauncherScripts judges a file on disk: current, outdated or none. It
 * also checks which filesystem items readText refuses to open or read, and that storedLinkTarget
 * reports a link's target text as stored. It checks that the administrator script embeds the
 * shared words as quoted literals, and runs the launcher texts under /bin/bash, both with and
 * without a helper present. Every file goes into m_folder. Around each test function, init arms
 * m_guard and cleanup fails the test with whatever text the guard reports.
 */
#include "LauncherFiles.h"
#include "Services/CommandLauncherAdministratorScript.h"
#include "Services/CommandLauncherScripts.h"
#include "support/BytesRead.h"
#include "support/ProcessGuard.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"
#include "support/UnwrittenPipe.h"

#include <QProcess>
#include <QTemporaryDir>

using Match = CommandLauncherScripts::Match;

// The three launcher texts are data compared byte for byte with what is on disk, so their exact
// bytes matter more than anything else here.
class TestCommandLauncherScripts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function; it only checks that the shared folder exists
    // and arms the guard.
    void init();
    // Runs after every test function; a non-empty string from verify becomes the failure message.
    void cleanup();

    void texts_data();
    void texts();
    void textsDifferOnlyInTheirVersionAndLookupLines();
    void recognition_data();
    void recognition();
    void recognitionOfWhatIsNoFile();
    void onlyASmallRegularFileIsRead_data();
    void onlyASmallRegularFileIsRead();
    void storedLinkTarget();
    void administratorScriptUsesTheSharedWords();
    void launcherWithoutHelperExits69_data();
    void launcherWithoutHelperExits69();
    void launcherPassesEveryArgumentUnchanged();

private:
    // Armed in init and checked in cleanup, so whatever it watches is judged per test function,
    // not per run.
    ProcessGuard m_guard;
    // Created once with the test object, so it outlives single test functions; tests that use the
    // same relative path write into the same place.
    QTemporaryDir m_folder;
};

void TestCommandLauncherScripts::init()
{
    QVERIFY(m_folder.isValid());
    m_guard.arm();
}

void TestCommandLauncherScripts::cleanup()
{
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

// Each row pins a text's length in QChars and the exact comment expected on its second line.
void TestCommandLauncherScripts::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<QString>("versionLine");
    QTest::newRow("version 3, current")
            << CommandLauncherScripts::launcherScript() << qsizetype(760)
            << QStringLiteral("# Quillstem managed command launcher v3");
    QTest::newRow("version 2, previous")
            << CommandLauncherScripts::previousLauncherScript() << qsizetype(562)
            << QStringLiteral("# Quillstem managed command launcher v2");
    QTest::newRow("version 1, legacy")
            << CommandLauncherScripts::legacyLauncherScript() << qsizetype(577)
            << QStringLiteral("# Quillstem managed command launcher v1");
}

void TestCommandLauncherScripts::texts()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, length);
    QFETCH(QString, versionLine);
    // Length is checked in QChars here and again in UTF-8 bytes at the end; both agree only
    // because the loop below allows nothing above 0x7F.
    QCOMPARE(text.size(), length);
    // With a trailing line feed, split would give a 13th, empty element, and recognition treats an
    // appended '\n' as a different file.
    QVERIFY(!text.endsWith(QLatin1Char('\n')));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.at(0), QStringLiteral("#!/bin/zsh"));
    QCOMPARE(lines.at(1), versionLine);
    QCOMPARE(
            lines.at(8),
            QStringLiteral(
                    R"(    echo "quillstem: Unable to locate the current Quillstem.app command helper." >&2)"));
    QCOMPARE(lines.at(11), QStringLiteral(R"(exec "$helper" "$@")"));
    // Carriage returns and tabs are rejected along with non-ASCII, because a CRLF copy must not be
    // taken for the launcher.
    for (const QChar c : text)
        QVERIFY2(c.unicode() < 0x80 && c != QLatin1Char('\r') && c != QLatin1Char('\t'),
                 "plain ASCII only");
    QCOMPARE(text.toUtf8().size(), length);
}

// Across all 12 lines, current against previous and current against legacy must differ at exactly
// index 1 (version comment) and index 4 (the helper lookup), and match everywhere else.
void TestCommandLauncherScripts::textsDifferOnlyInTheirVersionAndLookupLines()
{
    const QStringList current = CommandLauncherScripts::launcherScript().split(QLatin1Char('\n'));
    const QStringList previous
            = CommandLauncherScripts::previousLauncherScript().split(QLatin1Char('\n'));
    const QStringList legacy
            = CommandLauncherScripts::legacyLauncherScript().split(QLatin1Char('\n'));
    for (int line = 0; line < 12; ++line) {
        const bool differs = line == 1 || line == 4;
        QCOMPARE(current.at(line) != previous.at(line), differs);
        QCOMPARE(current.at(line) != legacy.at(line), differs);
    }
    // The previous and legacy lookups also differ from each other, so all three lookup lines are
    // distinct.
    QVERIFY(previous.at(4) != legacy.at(4));
    // Each lookup keeps its own form: the current one asks about running applications by bundle
    // identifier, the previous one prints an empty string when url is unset, and the legacy one
    // logs the unwrapped path directly.
    QVERIFY(current.at(4).contains(
            QStringLiteral("runningApplicationsWithBundleIdentifier(bundleID)")));
    QVERIFY(previous.at(4).endsWith(
            QStringLiteral(R"(url ? ObjC.unwrap(url.path) : "";' 2>/dev/null))")));
    QVERIFY(legacy.at(4).contains(QStringLiteral("console.log(ObjC.unwrap(url.path))")));
    // Each built once: the same object every time.
    QCOMPARE(&CommandLauncherScripts::launcherScript(), &CommandLauncherScripts::launcherScript());
}

// Only the exact bytes together with the run bit count: version 3 gives current and versions 2 and
// 1 give outdated. Any other combination, whether a missing bit, an extra byte, a changed byte,
// other line ends, empty contents or another script, gives none.
void TestCommandLauncherScripts::recognition_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<Match>("expected");

    const QByteArray current = CommandLauncherScripts::launcherScript().toUtf8();
    const QByteArray previous = CommandLauncherScripts::previousLauncherScript().toUtf8();
    const QByteArray legacy = CommandLauncherScripts::legacyLauncherScript().toUtf8();
    QByteArray changed = current;
    // indexOf finds the first "exit 69", and offset 6 is its final '9' ('e'=0 … '6'=5, '9'=6), so
    // the text becomes "exit 68": same length, one byte different.
    changed[changed.indexOf("exit 69") + 6] = '8';

    QTest::newRow("version 3, executable") << current << true << Match::current;
    QTest::newRow("version 2, executable") << previous << true << Match::outdated;
    QTest::newRow("version 1, executable") << legacy << true << Match::outdated;
    QTest::newRow("version 3 without the run bit") << current << false << Match::none;
    QTest::newRow("version 1 without the run bit") << legacy << false << Match::none;
    QTest::newRow("version 3 plus a final line feed") << current + '\n' << true << Match::none;
    QTest::newRow("version 3 with one character changed") << changed << true << Match::none;
    // replace works in place, so it runs on a copy to leave current untouched for the other rows.
    QTest::newRow("version 3 with CRLF line ends")
            << QByteArray(current).replace("\n", "\r\n") << true << Match::none;
    QTest::newRow("empty, executable") << QByteArray() << true << Match::none;
    // 0xFF and 0xFE can never occur in valid UTF-8, so readText must give no text for this row.
    QTest::newRow("not UTF-8") << QByteArray("#!/bin/sh\n\xff\xfe\n") << true << Match::none;
    QTest::newRow("another script") << QByteArray("#!/bin/sh\nexec true\n") << true << Match::none;
}

// Every row is written to the same nested path and then checked three ways: inspect on the path,
// the run bit as written, and the pure match on the decoded text.
void TestCommandLauncherScripts::recognition()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, executable);
    QFETCH(Match, expected);
    const QString path = m_folder.filePath(QStringLiteral("usr/local/bin/quillstem"));
    QVERIFY(LauncherFiles::writeFile(path, contents, executable));
    QCOMPARE(CommandLauncherScripts::inspect(path), expected);
    QCOMPARE(CommandLauncherScripts::isExecutableFile(path), executable);

    const auto text = CommandLauncherScripts::readText(path);
    // readText yields text for every row except the one tagged "not UTF-8"; the tag string itself
    // selects that case.
    QCOMPARE(text.has_value(), QTest::currentDataTag() != QByteArray("not UTF-8"));
    // Where text exists, match(text, executable) must give the same answer as inspect for that
    // row.
    if (text)
        QCOMPARE(CommandLauncherScripts::match(*text, executable), expected);
}

// A directory and a missing path both give none, no text and no run bit, so neither counts as an
// executable file.
void TestCommandLauncherScripts::recognitionOfWhatIsNoFile()
{
    const QString folder = m_folder.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(CommandLauncherScripts::inspect(folder), Match::none);
    QVERIFY(!CommandLauncherScripts::readText(folder));
    QVERIFY(!CommandLauncherScripts::isExecutableFile(folder));

    const QString missing = m_folder.filePath(QStringLiteral("missing"));
    QCOMPARE(CommandLauncherScripts::inspect(missing), Match::none);
    QVERIFY(!CommandLauncherScripts::readText(missing));
    QVERIFY(!CommandLauncherScripts::isExecutableFile(missing));
}

// Each item must be turned away without its contents being read: a FIFO with no writer, a
// character device, an oversized file and a symbolic link.
void TestCommandLauncherScripts::onlyASmallRegularFileIsRead_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("a pipe nobody writes to") << "pipe";
    QTest::newRow("a device") << "device";
    QTest::newRow("a 64 MiB file beginning with the launcher") << "large file";
    QTest::newRow("a link to the launcher") << "link";
}

void TestCommandLauncherScripts::onlyASmallRegularFileIsRead()
{
    QFETCH(QString, item);
    // A real launcher with the run bit serves as the link's target, so only the link itself can
    // explain a refusal.
    const QString launcher = m_folder.filePath(QStringLiteral("launcher"));
    const QByteArray text = CommandLauncherScripts::launcherScript().toUtf8();
    QVERIFY(LauncherFiles::writeFile(launcher, text, true));
    std::optional<UnwrittenPipe> pipe;
    QString path = m_folder.filePath(QStringLiteral("usr/local/bin/") + item);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (item == QLatin1String("pipe")) {
        // Per the assertion message below, rescued() being true means that opening the pipe
        // blocked until it was released.
        pipe.emplace(path);
        QVERIFY(pipe->isValid());
    } else if (item == QLatin1String("device")) {
        // /dev/null is used directly because a device cannot be made in the temporary folder.
        path = QStringLiteral("/dev/null");
    } else if (item == QLatin1String("large file")) {
        // The file starts with the exact launcher bytes and is then grown to 64 × 1024 × 1024
        // bytes, so it must be refused by its size and not by its contents.
        QVERIFY(LauncherFiles::writeFile(path, text, true));
        QVERIFY(QFile::resize(path, 64 * 1024 * 1024));
    } else {
        // A symlink whose target is a valid launcher is still refused, so reading does not follow
        // links.
        QVERIFY(LauncherFiles::makeLink(launcher, path));
    }

    // The process-wide read counter is sampled before and after; a negative value would mean no
    // reading is available.
    const qint64 readBefore = BytesRead::soFar();
    QVERIFY(readBefore >= 0);
    QVERIFY(!CommandLauncherScripts::readText(path));
    QCOMPARE(CommandLauncherScripts::inspect(path), Match::none);
    QVERIFY2(!pipe || !pipe->rescued(), "the pipe was opened and blocked until rescued");
    // Nothing of it was read: a few counter reads at most.
    QCOMPARE_LT(BytesRead::soFar() - readBefore, 64 * 1024);
}

// Takes a link's target text exactly as stored, without resolving it: a regular file or a missing
// path gives nothing, and ".." and spaces come back verbatim.
void TestCommandLauncherScripts::storedLinkTarget()
{
    const QString file = m_folder.filePath(QStringLiteral("tool"));
    QVERIFY(LauncherFiles::writeFile(file, "#!/bin/sh\n", true));
    QVERIFY(!CommandLauncherScripts::storedLinkTarget(file));
    QVERIFY(!CommandLauncherScripts::storedLinkTarget(
            m_folder.filePath(QStringLiteral("missing"))));

    // The text as stored: relative, with "..", or pointing nowhere.
    const QString relative = m_folder.filePath(QStringLiteral("bin/relative"));
    QVERIFY(LauncherFiles::makeLink(QStringLiteral("../tool"), relative));
    QCOMPARE(CommandLauncherScripts::storedLinkTarget(relative), QStringLiteral("../tool"));

    const QString dangling = m_folder.filePath(QStringLiteral("dangling"));
    QVERIFY(LauncherFiles::makeLink(QStringLiteral("/nowhere/at all/quillstem"), dangling));
    // QFileInfo::exists follows the link, so a dangling link looks absent even though its stored
    // target can still be read.
    QVERIFY(!QFileInfo::exists(dangling));
    QCOMPARE(CommandLauncherScripts::storedLinkTarget(dangling),
             QStringLiteral("/nowhere/at all/quillstem"));
}

// The AppleScript text must contain each shared word as a quoted literal at its place: the
// destination guard, the action error, the linefeed guard, the install and uninstall branches,
// both replace flags, the refusal status in "exit N;", and the privileged shell call.
void TestCommandLauncherScripts::administratorScriptUsesTheSharedWords()
{
    namespace Script = CommandLauncherAdministratorScript;
    const QString text = Script::text();
    // Wraps a word in double quotes, so abc becomes "abc", matching how the script writes string
    // literals.
    auto quoted = [](const QString &word) {
        return QLatin1Char('"') + word + QLatin1Char('"');
    };
    QVERIFY(text.startsWith(QStringLiteral("on run argv\n")));
    QVERIFY(text.contains(
            QStringLiteral(R"(if destinationPath is not "/usr/local/bin/quillstem" then error )")
            + quoted(Script::invalidDestinationMessage())));
    QVERIFY(text.contains(QStringLiteral("error ") + quoted(Script::invalidActionMessage())));
    QVERIFY(text.contains(QStringLiteral("if sourcePath contains linefeed or destinationPath "
                                         "contains linefeed then error ")
                          + quoted(Script::invalidPathMessage())));
    QVERIFY(text.contains(QStringLiteral("if actionName is ") + quoted(Script::installAction())));
    QVERIFY(text.contains(QStringLiteral("else if actionName is ")
                          + quoted(Script::uninstallAction())));
    QVERIFY(text.contains(QStringLiteral("if replaceFlag is ")
                          + quoted(Script::replaceAnythingFlag())));
    QVERIFY(text.contains(QStringLiteral("else if replaceFlag is ")
                          + quoted(Script::replaceManagedFlag())));
    QVERIFY(text.contains(QStringLiteral("exit %1;").arg(Script::refusalStatus)));
    QVERIFY(text.contains(
            QStringLiteral("do shell script shellCommand with administrator privileges\n")));
    // Every path is quoted before it reaches the shell text, and only the quoted forms are used.
    for (const QString &name : {QStringLiteral("Source"),
                                QStringLiteral("Current"),
                                QStringLiteral("Previous"),
                                QStringLiteral("Legacy"),
                                QStringLiteral("Destination")}) {
        // Turns the capitalised name into the variable name, for example "Destination" into
        // "destinationPath".
        const QString bare = name.at(0).toLower() + name.mid(1) + QStringLiteral("Path");
        QVERIFY(text.contains(
                QStringLiteral("set quoted%1 to quoted form of %2\n").arg(name, bare)));
        // Beside the quoting, only the guards read a path as it came.
        const bool guarded
                = bare == QLatin1String("sourcePath") || bare == QLatin1String("destinationPath");
        // count is case-sensitive, so "quotedDestination" does not match "destinationPath". Each
        // path is expected twice, sourcePath three times (plus the linefeed guard), and
        // destinationPath four times (plus the linefeed and destination guards).
        QCOMPARE(text.count(bare),
                 2 + (guarded ? 1 : 0) + (bare == QLatin1String("destinationPath") ? 1 : 0));
    }
}

// All three versions must fail in the same way when no helper can be found.
void TestCommandLauncherScripts::launcherWithoutHelperExits69_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("version 3") << CommandLauncherScripts::launcherScript();
    QTest::newRow("version 2") << CommandLauncherScripts::previousLauncherScript();
    QTest::newRow("version 1") << CommandLauncherScripts::legacyLauncherScript();
}

// The texts are zsh scripts; bash reads the parts they use ([[ ]], ${:-}, exec) the same way.
void TestCommandLauncherScripts::launcherWithoutHelperExits69()
{
    QFETCH(QString, text);
    // The launcher is written with its run bit but started through /bin/bash, so the shebang line
    // is never used.
    const QString launcher = m_folder.filePath(QStringLiteral("quillstem"));
    QVERIFY(LauncherFiles::writeFile(launcher, text.toUtf8(), true));
    const QString app = m_folder.filePath(QStringLiteral("Quillstem.app"));
    // The app folder and its Contents/Helpers folder exist, but no helper is in them, so the
    // lookup has to fail.
    QVERIFY(QDir().mkpath(app + QStringLiteral("/Contents/Helpers")));

    QProcess process;
    // A default-constructed environment is empty, so the child inherits nothing from the test
    // process except the one variable added below.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QUILLSTEM_APP_PATH"), app);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/bin/bash"), {launcher, QStringLiteral("doctor")});
    QVERIFY(process.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The exit status is 69, stderr holds the line-8 message with its newline, and stdout is
    // empty.
    QCOMPARE(process.exitCode(), 69);
    QCOMPARE(process.readAllStandardError(),
             QByteArray("quillstem: Unable to locate the current Quillstem.app command helper.\n"));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

// The helper sits under a folder whose name has a space. It prints each argument as <arg> on its
// own line and exits 7, so both the argument list and the exit status can be checked.
void TestCommandLauncherScripts::launcherPassesEveryArgumentUnchanged()
{
    const QString launcher = m_folder.filePath(QStringLiteral("quillstem"));
    QVERIFY(LauncherFiles::writeFile(
            launcher, CommandLauncherScripts::launcherScript().toUtf8(), true));
    const QString app = m_folder.filePath(QStringLiteral("Moved Away/Quillstem.app"));
    QVERIFY(LauncherFiles::writeFile(
            app + QStringLiteral("/Contents/Helpers/quillstem"),
            "#!/bin/sh\nfor argument in \"$@\"; do printf '<%s>\\n' \"$argument\"; done\nexit 7\n",
            true));

    QProcess process;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("QUILLSTEM_APP_PATH"), app);
    process.setProcessEnvironment(environment);
    // Arguments include a word with a space, an empty string and a literal "$HOME". The output
    // must show four separate arguments, the empty one kept and "$HOME" not expanded, and the
    // helper's 7 must come back as the launcher's exit code.
    process.start(QStringLiteral("/bin/bash"),
                  {launcher,
                   QStringLiteral("run"),
                   QStringLiteral("two words"),
                   QString(),
                   QStringLiteral("$HOME")});
    QVERIFY(process.waitForFinished(QuillstemTest::hangBoundMs(10000)));
    QCOMPARE(process.exitCode(), 7);
    QCOMPARE(process.readAllStandardOutput(), QByteArray("<run>\n<two words>\n<>\n<$HOME>\n"));
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

QS_REGISTER_TEST(TestCommandLauncherScripts);
#include "tst_CommandLauncherScripts.moc"
