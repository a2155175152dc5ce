/*
 * Runs each example from the skill's two markdown files against a live application process, and
 * checks that every answer line it prints is a JSON object whose "ok" is true. initTestCase reads
 * the skill through SkillExamples. It then starts the application with a private home, socket path
 * and system root, and pings it until the socket answers or the process exits. Each data row fills
 * its placeholders from built-in names or from answers kept in m_answers, then sends the result
 * straight over the local socket or through bash. Every answer a row gets is recorded, so later
 * rows can use values that earlier rows produced, and the rows depend on running in their listed
 * order.
 */
#include "SkillExample.h"
#include "support/ProcessGuard.h"
#include "support/StandinRoot.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <expected>
#include <memory>
#include <optional>

#include <sys/types.h>

// Every request the agent skill shows an agent, sent as the skill says to send it (its python
// and socat senders included) to the application running on a stand-in system root, in the order
// the skill shows them. Each must succeed: an example that fails here fails an agent that
// follows the skill literally.
class TestSkillExamples : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void examplesSucceed_data();
    void examplesSucceed();

private:
    QString socketPath() const { return m_home.filePath(QStringLiteral("q.sock")); }
    std::optional<QByteArray> send(const QByteArray &line) const;
    // The example's text with each "<placeholder>" replaced; an error names what is unknown.
    std::expected<QString, QString> filled(const QString &text) const;
    std::expected<QByteArray, QString> run(const QString &script) const;

    // Armed in initTestCase and checked in cleanupTestCase; a non-empty text from verify() fails
    // the test.
    ProcessGuard m_guard;
    std::unique_ptr<StandinRoot> m_root;
    QTemporaryDir m_home;
    QProcess m_application;
    SkillExamples m_skill;
    // filled() searches this front to back, so when several answers hold the same key, the newest
    // one wins.
    QList<QJsonObject> m_answers; // newest first
};

namespace {

// The value of `key` in the first place a depth-first walk meets it.
std::optional<QJsonValue> find(const QJsonValue &value, const QString &key)
{
    // An object's own key is checked before any child is searched, so a key at the top of an
    // answer wins over the same key deeper down. Children are visited in QJsonObject's sorted key
    // order.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.contains(key))
            return object.value(key);
        for (const QJsonValue &child : object) {
            if (auto found = find(child, key))
                return found;
        }
    } else if (value.isArray()) {
        for (const QJsonValue &child : value.toArray()) {
            if (auto found = find(child, key))
                return found;
        }
    }
    return std::nullopt;
}

// A number goes through toInteger, so 42.0 becomes "42". A value that is neither a number nor a
// string gives the empty string from toString().
QString text(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.toString();
}

} // namespace

void TestSkillExamples::initTestCase()
{
    // Armed before the application is started, so the check in cleanupTestCase covers everything
    // this test case launches.
    m_guard.arm();
    // Examples run through bash, and their senders use python3 and socat; a missing tool fails the
    // whole case here rather than row by row.
    for (const char *tool : {"bash", "python3", "socat"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is missing: scripts/install-packages installs it")
                                    .arg(QString::fromLatin1(tool))));

    const QDir skill(QStringLiteral(QUILLSTEM_SKILL_DIR));
    for (const QString &name :
         {QStringLiteral("SKILL.md"), QStringLiteral("references/commands.md")}) {
        QFile file(skill.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        m_skill.read(name, QString::fromUtf8(file.readAll()));
    }
    // Call-kind examples are run with this sender prepended, so none of them could work without
    // it.
    QVERIFY2(!m_skill.sender.isEmpty(), "the skill defines no qs() sender");

    m_root = std::make_unique<StandinRoot>();
    QVERIFY2(m_root->isValid(), qPrintable(m_root->error()));
    QVERIFY(m_home.isValid());
    // HOME and the XDG directories point into the temporary directory, so the application's
    // configuration and data are written there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       m_home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       m_home.filePath(QStringLiteral(".local/share")));
    // Lets the GUI application run without a display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socketPath());
    environment.insert(QStringLiteral("QUILLSTEM_SYSTEM_ROOT"), m_root->path());
    m_application.setProcessEnvironment(environment);
    m_application.setProgram(QStringLiteral(QUILLSTEM_APP_PATH));
    m_application.setArguments({QStringLiteral("--quillstem-cli-launch")});
    // Only standard error is forwarded to the test's own; standard output stays with the QProcess.
    m_application.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_application.start();
    QVERIFY(m_application.waitForStarted());
    // The smallest request that proves the socket answers: one compact JSON line ending in a
    // newline, with fresh UUIDs for id and invocationID.
    const QByteArray ping
            = QJsonDocument(QJsonObject{
                                    {QStringLiteral("protocolVersion"), 4},
                                    {QStringLiteral("id"),
                                     QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {QStringLiteral("invocationID"),
                                     QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                    {QStringLiteral("command"), QStringLiteral("ping")},
                                    {QStringLiteral("launchArguments"), QJsonArray()},
                                    {QStringLiteral("environment"), QJsonObject()},
                            })
                      .toJson(QJsonDocument::Compact)
            + '\n';
    // Retried for up to 20 s because the socket may not be listening yet. The retries stop early
    // if the process dies, and the next line then fails that case.
    QTRY_VERIFY_WITH_TIMEOUT(
            send(ping).has_value() || m_application.state() == QProcess::NotRunning, 20000);
    QCOMPARE(m_application.state(), QProcess::Running);
}

void TestSkillExamples::cleanupTestCase()
{
    // SIGTERM must make the application exit with code 0 within 15 s; a crash or a hang fails the
    // case.
    if (m_application.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_application.processId()), SIGTERM);
        QVERIFY(m_application.waitForFinished(15000));
        QCOMPARE(m_application.exitCode(), 0);
    }
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

std::optional<QByteArray> TestSkillExamples::send(const QByteArray &line) const
{
    // The application is a process of its own: blocking here lets it answer all the same.
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    // Each nullopt below means no usable answer; the ping loop in initTestCase relies on this to
    // keep retrying.
    if (!socket.waitForConnected(2000))
        return std::nullopt;
    socket.write(line);
    if (!socket.waitForBytesWritten(5000))
        return std::nullopt;
    QByteArray reply;
    // Reads until the application closes the connection or 30 s pass with no new data; the read
    // after the loop picks up bytes that arrived together with the disconnect.
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(30000))
        reply += socket.readAll();
    reply += socket.readAll();
    // An empty reply is treated like a failed connection.
    if (reply.isEmpty())
        return std::nullopt;
    return reply;
}

std::expected<QString, QString> TestSkillExamples::filled(const QString &example) const
{
    // A placeholder is any run of characters other than angle brackets and newlines between "<"
    // and ">", for example "<id>".
    static const QRegularExpression placeholder(QStringLiteral("<([^<>\\n]+)>"));
    QString result;
    qsizetype copied = 0;
    auto match = placeholder.globalMatch(example);
    while (match.hasNext()) {
        const QRegularExpressionMatch next = match.next();
        const QString name = next.captured(1);
        QString value;
        // Two names are built in; every other name must be a key found in an earlier answer.
        if (name == QLatin1String("new UUID")) {
            value = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        } else if (name == QLatin1String("absolute project path")) {
            value = m_root->sampleProjectPath();
        } else {
            std::optional<QJsonValue> found;
            // Newest answer first: a key repeated across answers takes the most recent value.
            for (const QJsonObject &answer : m_answers) {
                if ((found = find(answer, name)))
                    break;
            }
            if (!found)
                return std::unexpected(QStringLiteral("no earlier answer holds <%1>").arg(name));
            value = text(*found);
        }
        // Copies the text between the previous match and this one, then the value. For "x <id> y",
        // copied goes 0 to 6 after appending "x " plus the value, and the last line adds " y".
        result += example.mid(copied, next.capturedStart() - copied) + value;
        copied = next.capturedEnd();
    }
    return result + example.mid(copied);
}

std::expected<QByteArray, QString> TestSkillExamples::run(const QString &script) const
{
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The sender reads this variable to reach the application this test started.
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socketPath());
    shell.setProcessEnvironment(environment);
    // With -e, -u and pipefail, a failing command, an unset variable or a failing pipe stage makes
    // bash exit non-zero instead of going on.
    shell.start(QStringLiteral("bash"),
                {QStringLiteral("-euo"), QStringLiteral("pipefail"), QStringLiteral("-c"), script});
    // After 30 s the shell is killed and reaped before returning, so no child of this call
    // outlives it.
    if (!shell.waitForFinished(30000)) {
        shell.kill();
        shell.waitForFinished();
        return std::unexpected(QStringLiteral("did not finish"));
    }
    // A crash or any non-zero exit becomes an error carrying the exit code and whatever the script
    // wrote to standard error.
    if (shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return std::unexpected(QStringLiteral("exit %1: %2")
                                       .arg(shell.exitCode())
                                       .arg(QString::fromUtf8(shell.readAllStandardError())));
    return shell.readAllStandardOutput();
}

void TestSkillExamples::examplesSucceed_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("example");
    // Rows follow the order of m_skill.examples, which is the order the skill shows them in and
    // the order filled() depends on for earlier answers.
    for (const SkillExample &example : std::as_const(m_skill.examples)) {
        // The tag is file, line and the first 60 characters of the example's first line, so a
        // failing row points back into the skill.
        const QString tag = QStringLiteral("%1:%2 %3")
                                    .arg(example.file)
                                    .arg(example.line)
                                    .arg(example.text.section(QLatin1Char('\n'), 0, 0).left(60));
        QTest::newRow(qPrintable(tag)) << int(example.kind) << example.text;
    }
}

void TestSkillExamples::examplesSucceed()
{
    QFETCH(int, kind);
    QFETCH(QString, example);
    const auto request = filled(example);
    QVERIFY2(request, qPrintable(request.error()));

    QByteArray output;
    if (SkillExample::Kind(kind) == SkillExample::Kind::request) {
        // A request example may span several lines. It is parsed, then re-serialised as one
        // compact line ending in a newline, the same form as the ping.
        const auto parsed = QJsonDocument::fromJson(request->toUtf8());
        QVERIFY2(parsed.isObject(), "the request is not one JSON object");
        const auto reply = send(parsed.toJson(QJsonDocument::Compact) + '\n');
        QVERIFY2(reply, "no answer");
        output = *reply;
    } else {
        // Call examples use the skill's sender, so its definition goes first in the script; other
        // script kinds run exactly as written.
        const QString script = SkillExample::Kind(kind) == SkillExample::Kind::call
                ? m_skill.sender + QLatin1Char('\n') + *request
                : *request;
        const auto printed = run(script);
        QVERIFY2(printed, qPrintable(printed.error()));
        output = *printed;
    }

    int answers = 0;
    // Every non-empty line must be a JSON object with "ok" true. Each one is prepended, which
    // keeps m_answers newest first.
    for (const QByteArray &line : output.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument answer = QJsonDocument::fromJson(line);
        QVERIFY2(answer.isObject(), line.constData());
        QVERIFY2(answer.object().value(QStringLiteral("ok")).toBool(), line.constData());
        m_answers.prepend(answer.object());
        ++answers;
    }
    // A row that printed only blank lines fails too.
    QVERIFY2(answers > 0, "no answer printed");
}

QS_REGISTER_TEST(TestSkillExamples);
#include "tst_SkillExamples.moc"
