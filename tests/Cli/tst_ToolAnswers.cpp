#include "CliConnection.h"
#include "Models/ControlCharacters.h"
#include "Platform/ChildReaper.h"
#include "TerminalRun.h"
#include "ToolRun.h"
#include "support/GuardedTest.h"
#include "support/ProgramStart.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The tool against servers of our own making: scripted answers (how each kind is printed and
// which status it ends with; --json passes the line through untouched), a server that never
// answers, one of another user, and one whose answer has no end. No row means the tool to start
// the application: the calls have no display, and whatever one started all the same fails its
// row and is ended with it.
class TestToolAnswers : public GuardedTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void answer_data();
    void answer();
    void longLogPassesWhole_data();
    void longLogPassesWhole();
    void waitUnderATerminal_data();
    void waitUnderATerminal();
    void silentServerEndsAtTheDeadline_data();
    void silentServerEndsAtTheDeadline();
    void serverOfAnotherUserGetsNothing_data();
    void serverOfAnotherUserGetsNothing();
    void strangerIsRefusedBeforeTheRequest();
    void answerBeyondTheBoundIsUnreadable();
    void answerSentBeforeTheRequestWasReadIsReported();

private:
    QProcessEnvironment environment(const QString &socketPath) const;
    QString socketPath() const { return m_folder.filePath(QStringLiteral("scripted.sock")); }

    QTemporaryDir m_folder;
};

namespace {

// Answers each connection, once its request line has arrived, with the next of `answers` (the
// last one again once they run out) and a line feed.
class ScriptedServer : public QObject
{
public:
    ScriptedServer(const QString &path, QList<QByteArray> answers)
        : m_answers(std::move(answers))
    {
        QLocalServer::removeServer(path);
        m_server.listen(path);
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            QLocalSocket *socket = m_server.nextPendingConnection();
            auto request = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket, request] {
                *request += socket->readAll();
                if (!request->contains('\n'))
                    return;
                m_requests.append(request->left(request->indexOf('\n')));
                socket->write(m_answers.value(m_requests.size() - 1, m_answers.constLast()) + '\n');
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    bool isListening() const { return m_server.isListening(); }
    // The request lines received, in order.
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    QLocalServer m_server;
    QList<QByteArray> m_answers;
    QList<QByteArray> m_requests;
};

// A listening socket of plain system calls, for servers that misbehave in ways a QLocalServer
// will not.
class RawListener
{
public:
    RawListener(const QString &path, int backlog)
    {
        ::unlink(QFile::encodeName(path).constData());
        m_descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(
                address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
        m_listening
                = ::bind(m_descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
                && ::listen(m_descriptor, backlog) == 0;
        m_address = address;
    }
    RawListener(const RawListener &) = delete;
    RawListener &operator=(const RawListener &) = delete;
    ~RawListener()
    {
        for (const int descriptor : m_waiting)
            ::close(descriptor);
        ::close(m_descriptor);
    }
    bool isListening() const { return m_listening; }
    int descriptor() const { return m_descriptor; }
    // A connection left waiting in the queue, never accepted.
    bool fillQueue()
    {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        m_waiting.append(client);
        return ::connect(client, reinterpret_cast<const sockaddr *>(&m_address), sizeof m_address)
                == 0;
    }

private:
    int m_descriptor = -1;
    bool m_listening = false;
    sockaddr_un m_address{};
    QList<int> m_waiting;
};

QByteArray failureAnswer(const QByteArray &code, const QByteArray &message)
{
    return R"({"error":{"code":")" + code + R"(","message":")" + message
            + R"(","suggestions":["Try 'quillstem status'."]},"invocationID":"B3D5C1A0-0000-4000-8000-000000000001","ok":false,"protocolVersion":4,"requestID":"B3D5C1A0-0000-4000-8000-000000000002"})";
}

// A successful answer whose other keys are `payload` (without its braces).
QByteArray successAnswer(const QByteArray &payload)
{
    return R"({"invocationID":"B3D5C1A0-0000-4000-8000-000000000001","ok":true,"protocolVersion":4,"requestID":"B3D5C1A0-0000-4000-8000-000000000002",)"
            + payload + "}";
}

// An operation record's answer for `operation wait`: the build of Nightly in `state`, ended
// when `outcome` is given.
QByteArray operationAnswer(const QByteArray &state, const QByteArray &outcome = {})
{
    const QByteArray ending = outcome.isEmpty()
            ? QByteArray()
            : R"("completedAt":"2026-01-31T09:16:00Z","outcome":")" + outcome + R"(",)";
    return successAnswer(
            R"("operationRecord":{)" + ending
            + R"("message":"","operation":{"configurationID":"0C000000-0000-4000-8000-00000000000C","configurationName":"Nightly","id":"0A000000-0000-4000-8000-00000000000A","kind":"build","startedAt":"2026-01-31T09:15:00Z","trustConfirmationBypassed":true},"stages":[],"state":")"
            + state + R"("})");
}

// Whether a descriptor becomes readable within the time.
bool readable(int descriptor, int milliseconds)
{
    pollfd ready{descriptor, POLLIN, 0};
    return ::poll(&ready, 1, milliseconds) == 1;
}

} // namespace

QProcessEnvironment TestToolAnswers::environment(const QString &socketPath) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLSTEM_SOCKET_PATH"), socketPath);
    // Without a display a call that finds no server says so rather than starting the application
    // (which would outlive the row, on a socket in the row's own folder).
    for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(display));
    return environment;
}

void TestToolAnswers::initTestCase()
{
    // What the tool starts outlives it as a child of ours, for the guard to find.
    ChildReaper::instance()->adoptOrphans();
    QVERIFY(m_folder.isValid());
}

void TestToolAnswers::answer_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("err");

    using Answers = QList<QByteArray>;
    const QByteArray stopped = successAnswer(R"("message":"Stop requested. \/ \u00e9 done")");
    const QByteArray busy = failureAnswer("busy", "Building.");
    const QByteArray holder = successAnswer(
            R"("status":{"activity":"building","message":"Building","activeOperation":{"id":"0A000000-0000-4000-8000-00000000000A","kind":"build","configurationID":"0C000000-0000-4000-8000-00000000000C","configurationName":"Nightly","startedAt":"2026-01-31T09:15:00Z","trustConfirmationBypassed":false}})");
    const QByteArray escapes
            = successAnswer(R"("message":"Stop\u001b]0;owned\u0007 requested.\r\nNext\rline")");

    QTest::newRow("success") << QStringList{"stop"} << Answers{stopped} << 0
                             << "Stop requested. / é done\n"
                             << QStringList{};
    QTest::newRow("success, --json as received")
            << QStringList{"--json", "stop"} << Answers{stopped} << 0
            << QString::fromUtf8(stopped + '\n') << QStringList{};
    QTest::newRow("control characters spelled out, lines kept")
            << QStringList{"stop"} << Answers{escapes} << 0
            << "Stop\\u{1B}]0;owned\\u{07} requested.\r\nNext\\rline\n"
            << QStringList{};
    QTest::newRow("control characters under --json, as received")
            << QStringList{"--json", "stop"} << Answers{escapes} << 0
            << QString::fromUtf8(escapes + '\n') << QStringList{};
    QTest::newRow("failure") << QStringList{"stop"}
                             << Answers{failureAnswer("operation_not_active", "No\\u001b[2J.")} << 1
                             << ""
                             << QStringList{"quillstem: No\\u{1B}[2J. (operation_not_active)\n  "
                                            "Try 'quillstem status'.\n"};
    QTest::newRow("busy, with whose operation holds it")
            << QStringList{"stop"} << Answers{busy, holder} << 75 << ""
            << QStringList{"quillstem: Building. (busy)\n  Try 'quillstem status'.\n",
                           "Quillstem is busy with the build of Nightly (operation "
                           "0A000000-0000-4000-8000-00000000000A), started from the desktop.",
                           "Wait for it with 'quillstem operation wait "
                           "0A000000-0000-4000-8000-00000000000A --until exited --timeout 600', "
                           "then try again.\nStop it only if it is your own operation: "
                           "'quillstem stop' ends whatever runs, whoever started it.\n"};
    QTest::newRow("busy, nothing holds it any more")
            << QStringList{"stop"}
            << Answers{busy,
                       successAnswer(
                               R"("status":{"activity":"idle","message":"Quillstem is ready"})")}
            << 75 << "" << QStringList{"quillstem: Building. (busy)\n  Try 'quillstem status'.\n"};
    QTest::newRow("busy, --json: the answer alone")
            << QStringList{"--json", "stop"} << Answers{busy, holder} << 75
            << QString::fromUtf8(busy + '\n') << QStringList{};
    // Passed on as it arrives, a long answer is still read for the status it ends with.
    const QByteArray longBusy = failureAnswer("busy", QByteArray(200'000, 'b'));
    QTest::newRow("a long message, for a person")
            << QStringList{"stop"}
            << Answers{failureAnswer("operation_not_active", QByteArray(200'000, 'b'))} << 1 << ""
            << QStringList{"quillstem: " + QString(200'000, u'b') + " (operation_not_active)\n"};
    QTest::newRow("busy with a long message, --json: the answer alone")
            << QStringList{"--json", "stop"} << Answers{longBusy} << 75
            << QString::fromUtf8(longBusy + '\n') << QStringList{};
    QTest::newRow("control disabled")
            << QStringList{"stop"}
            << Answers{failureAnswer("command_line_control_disabled", "Off.")} << 77 << ""
            << QStringList{"(command_line_control_disabled)"};
    QTest::newRow("quitting") << QStringList{"stop"}
                              << Answers{failureAnswer("app_unavailable", "Bye.")} << 69 << ""
                              << QStringList{"(app_unavailable)"};
    QTest::newRow("other protocol")
            << QStringList{"stop"} << Answers{failureAnswer("unsupported_protocol", "Not 4.")} << 76
            << "" << QStringList{"(unsupported_protocol)"};
    QTest::newRow("request refused as unreadable")
            << QStringList{"stop"} << Answers{failureAnswer("invalid_request", "Unreadable.")} << 76
            << "" << QStringList{"(invalid_request)"};
    QTest::newRow("peer refused") << QStringList{"stop"}
                                  << Answers{failureAnswer("unauthorized_peer", "Not yours.")} << 76
                                  << "" << QStringList{"(unauthorized_peer)"};
    QTest::newRow("not JSON") << QStringList{"stop"} << Answers{"hello"} << 76 << ""
                              << QStringList{"quillstem: the answer could not be read"};
    QTest::newRow("not a response") << QStringList{"stop"} << Answers{R"({"ok":true})"} << 76 << ""
                                    << QStringList{"quillstem: the answer could not be read"};
}

void TestToolAnswers::answer()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<QByteArray>, answers);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QStringList, err);
    ScriptedServer server(socketPath(), answers);
    QVERIFY(server.isListening());
    const ToolRun run = ToolRun::of(arguments, environment(socketPath()));
    QVERIFY2(run.status == status, run.describe().constData());
    QCOMPARE(run.out, out);
    for (const QString &text : err)
        QVERIFY2(run.err.contains(text), run.describe().constData());
    if (err.isEmpty())
        QVERIFY2(run.err.isEmpty(), run.describe().constData());

    // The request it sent: protocol 4, fresh identifiers, the required keys.
    QVERIFY(!server.requests().isEmpty());
    const QJsonObject request = QJsonDocument::fromJson(server.requests().first()).object();
    QCOMPARE(request.value(QStringLiteral("protocolVersion")).toInt(), 4);
    QCOMPARE(request.value(QStringLiteral("command")).toString(), QStringLiteral("stop"));
    QVERIFY(request.contains(QStringLiteral("launchArguments")));
    QVERIFY(request.contains(QStringLiteral("environment")));
    QVERIFY(request.value(QStringLiteral("id")) != request.value(QStringLiteral("invocationID")));
    // Only a busy refusal read by a person asks again: for the operation that holds Quillstem.
    if (status == 75 && !arguments.contains(QStringLiteral("--json"))) {
        QCOMPARE(server.requests().size(), 2);
        const QJsonObject asked = QJsonDocument::fromJson(server.requests().at(1)).object();
        QCOMPARE(asked.value(QStringLiteral("command")).toString(), QStringLiteral("status"));
        QCOMPARE(asked.value(QStringLiteral("activeStatusOnly")).toBool(), true);
    } else {
        QCOMPARE(server.requests().size(), 1);
    }
}

void TestToolAnswers::longLogPassesWhole_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("for a person") << false;
    QTest::newRow("--json, as received") << true;
}

// A log longer than the pieces the tool prints at a time: under --json the answer line byte for
// byte; for a person its text as a whole would print, controls spelled out and lines kept, with
// line breaks, carriage returns and characters of two UTF-16 units at every place a piece could
// end, and a long stretch without any line feed.
void TestToolAnswers::longLogPassesWhole()
{
    QFETCH(bool, json);
    QString text;
    for (int line = 0; text.size() < 3'000'000; ++line) {
        text += QStringLiteral("CompileSwift normal arm64 Vi\u00e9w%1.swift \U0001F600").arg(line);
        text += line % 7 == 0    ? QStringLiteral("\r\n")
                : line % 11 == 0 ? QStringLiteral("\x1b[2J\r\n")
                                 : QStringLiteral("\n");
        if (line == 20'000)
            text += QString(1'500'000, u'x') + QStringLiteral("\r\U0001F600\r");
    }
    const QJsonObject answer{
            {QStringLiteral("invocationID"),
             QStringLiteral("B3D5C1A0-0000-4000-8000-000000000001")},
            {QStringLiteral("log"),
             QJsonObject{{QStringLiteral("generation"),
                          QStringLiteral("B3D5C1A0-0000-4000-8000-000000000003")},
                         {QStringLiteral("isComplete"), true},
                         {QStringLiteral("nextOffset"), text.toUtf8().size()},
                         {QStringLiteral("offset"), 0},
                         {QStringLiteral("text"), text}}},
            {QStringLiteral("ok"), true},
            {QStringLiteral("protocolVersion"), 4},
            {QStringLiteral("requestID"), QStringLiteral("B3D5C1A0-0000-4000-8000-000000000002")}};
    const QByteArray line = QJsonDocument(answer).toJson(QJsonDocument::Compact);
    ScriptedServer server(socketPath(), {line});
    QVERIFY(server.isListening());
    const QStringList arguments = json
            ? QStringList{QStringLiteral("--json"), QStringLiteral("logs")}
            : QStringList{QStringLiteral("logs")};
    QProcess process;
    process.setProcessEnvironment(environment(socketPath()));
    process.start(ToolRun::toolPath(), arguments);
    QSignalSpy ended(&process, &QProcess::finished);
    QVERIFY2(process.waitForStarted(), qPrintable(ProgramStart::failure(process)));
    QVERIFY(ended.wait(QuillstemTest::hangBoundMs(60000)));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray expected
            = json ? line + '\n' : ControlCharacters::escapedKeepingLines(text).toUtf8();
    QCOMPARE(out.size(), expected.size());
    QVERIFY(out == expected);
    QCOMPARE(process.readAllStandardError(), QByteArray());
}

void TestToolAnswers::waitUnderATerminal_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("for a person: progress drawn in place") << false;
    QTest::newRow("--json: the answer line alone") << true;
}

// In a terminal a person sees the wait's progress drawn in place on one line; under --json
// whoever reads it is a program, and gets the last answer line and nothing else.
void TestToolAnswers::waitUnderATerminal()
{
    QFETCH(bool, json);
    const QByteArray ended = operationAnswer("succeeded", "succeeded");
    ScriptedServer server(socketPath(), {operationAnswer("building"), ended});
    QVERIFY(server.isListening());
    QStringList arguments{QStringLiteral("operation"),
                          QStringLiteral("wait"),
                          QStringLiteral("0A000000-0000-4000-8000-00000000000A"),
                          QStringLiteral("--until"),
                          QStringLiteral("exited")};
    if (json)
        arguments.prepend(QStringLiteral("--json"));
    const TerminalRun run = TerminalRun::of(arguments, environment(socketPath()));
    QVERIFY2(run.finished && run.status == 0, run.describe().constData());
    QCOMPARE(server.requests().size(), 2);
    if (json) {
        QCOMPARE(run.written, ended + '\n');
    } else {
        QVERIFY2(run.written.startsWith("\rbuild of Nightly: building, 0 s\x1b[K"),
                 run.written.constData());
        QVERIFY2(run.written.endsWith("\nbuild of Nightly: succeeded\nOperation: "
                                      "0A000000-0000-4000-8000-00000000000A, started "
                                      "2026-01-31T09:15:00Z\n"),
                 run.written.constData());
    }
}

void TestToolAnswers::silentServerEndsAtTheDeadline_data()
{
    QTest::addColumn<bool>("accepts");
    QTest::newRow("accepts and never answers") << true;
    QTest::newRow("never accepts, its queue full") << false;
}

void TestToolAnswers::silentServerEndsAtTheDeadline()
{
    QFETCH(bool, accepts);
    const QString path = m_folder.filePath(QStringLiteral("silent.sock"));
    QLocalServer::removeServer(path);
    // The one that accepts reads the request and keeps the connection open without a word.
    QLocalServer server;
    std::unique_ptr<RawListener> stuck;
    QList<QLocalSocket *> held;
    if (accepts) {
        QVERIFY(server.listen(path));
        connect(&server, &QLocalServer::newConnection, this, [&] {
            held.append(server.nextPendingConnection());
        });
    } else {
        stuck = std::make_unique<RawListener>(path, 0);
        QVERIFY(stuck->isListening());
        QVERIFY(stuck->fillQueue());
    }
    const ToolRun run = ToolRun::of(
            {QStringLiteral("--timeout"), QStringLiteral("1"), QStringLiteral("status")},
            environment(path));
    QVERIFY2(run.finished && run.status == 69, run.describe().constData());
    QVERIFY2(run.err.startsWith(QStringLiteral("quillstem: Quillstem did not answer on %1 within "
                                               "1 s")
                                        .arg(path)),
             run.describe().constData());
    QVERIFY(run.out.isEmpty());
    QCOMPARE(held.isEmpty(), !accepts);

    // The wait's own --timeout bounds each of its polls too, and ends as the wait running out
    // (once is enough: how the server keeps silent makes no difference to it).
    if (!accepts)
        return;
    const ToolRun wait = ToolRun::of({QStringLiteral("operation"),
                                      QStringLiteral("wait"),
                                      QStringLiteral("0A000000-0000-4000-8000-00000000000A"),
                                      QStringLiteral("--until"),
                                      QStringLiteral("exited"),
                                      QStringLiteral("--timeout"),
                                      QStringLiteral("1")},
                                     environment(path));
    QVERIFY2(wait.status == 124
                     && wait.err.contains(
                             QLatin1String("the operation did not reach 'exited' within 1 s")),
             wait.describe().constData());
}

void TestToolAnswers::serverOfAnotherUserGetsNothing_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("its socket") << false;
    QTest::newRow("a link to its socket") << true;
}

void TestToolAnswers::serverOfAnotherUserGetsNothing()
{
    QFETCH(bool, throughLink);
    // Only root can run a server as someone else; the refusal itself is checked for every user
    // by the test after this one.
    if (::geteuid() != 0)
        QSKIP("a server of another user needs root to start");
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody || nobody->pw_uid == 0)
        QSKIP("there is no unprivileged user 'nobody'");
    const uid_t stranger = nobody->pw_uid;
    const gid_t strangerGroup = nobody->pw_gid;
    // A folder of the row's own that the stranger may write in. TMPDIR may lie below a folder
    // only root enters (pam_tmpdir gives root a 0700 /tmp/user/0), which the stranger cannot pass
    // through: it enters this folder while it is still root, and names its socket from there.
    QTemporaryDir shared;
    QVERIFY(shared.isValid());
    QVERIFY(QFile::setPermissions(shared.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther | QFileDevice::ExeOther));
    const QByteArray folder = QFile::encodeName(shared.path());
    const QString path = shared.filePath(QStringLiteral("stranger.sock"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, "stranger.sock", sizeof address.sun_path - 1);
    int ready[2] = {-1, -1};
    int received[2] = {-1, -1};
    const auto closePipes = qScopeGuard([&] {
        for (const int end : {ready[0], ready[1], received[0], received[1]}) {
            if (end >= 0)
                ::close(end);
        }
    });
    QVERIFY(::pipe2(ready, O_CLOEXEC) == 0 && ::pipe2(received, O_CLOEXEC) == 0);

    // The stranger: system calls only between fork and exit. It says that it listens, or which
    // step of its set-up failed and why, then how many bytes its one connection brought before
    // it closed.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::chdir(folder.constData()) != 0)
            ToolRun::failSetUp(ready[1], "chdir");
        if (::setgroups(0, nullptr) != 0)
            ToolRun::failSetUp(ready[1], "setgroups");
        if (::setgid(strangerGroup) != 0)
            ToolRun::failSetUp(ready[1], "setgid");
        if (::setuid(stranger) != 0)
            ToolRun::failSetUp(ready[1], "setuid");
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (listener < 0)
            ToolRun::failSetUp(ready[1], "socket");
        if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ToolRun::failSetUp(ready[1], "bind");
        if (::listen(listener, 4) != 0)
            ToolRun::failSetUp(ready[1], "listen");
        // No step named: it listens.
        const ToolRun::SetUpFailure listening{};
        (void)!::write(ready[1], &listening, sizeof listening);
        const int connection = ::accept(listener, nullptr, nullptr);
        long total = 0;
        char buffer[4096];
        ssize_t count;
        while ((count = ::read(connection, buffer, sizeof buffer)) > 0)
            total += count;
        (void)!::write(received[1], &total, sizeof total);
        ::_exit(0);
    }
    ::close(std::exchange(ready[1], -1));
    ::close(std::exchange(received[1], -1));
    const auto reap = qScopeGuard([&] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    // Readable at its end too: what it said is what counts.
    QVERIFY2(readable(ready[0], QuillstemTest::hangBoundMs(10000)),
             "the stranger said nothing, neither that it listens nor why not");
    ToolRun::SetUpFailure told{};
    QVERIFY2(::read(ready[0], &told, sizeof told) == ssize_t(sizeof told),
             "the stranger ended before it listened");
    QVERIFY2(told.step[0] == '\0',
             qPrintable(QStringLiteral("the stranger could not listen on %1: %2: %3")
                                .arg(path,
                                     QString::fromLatin1(told.step),
                                     QString::fromLocal8Bit(std::strerror(told.error)))));

    QString target = path;
    if (throughLink) {
        target = m_folder.filePath(QStringLiteral("link.sock"));
        QFile::remove(target);
        QVERIFY(QFile::link(path, target));
    }
    const ToolRun run = ToolRun::of({QStringLiteral("ping")}, environment(target));
    QVERIFY2(run.status == 76, run.describe().constData());
    QVERIFY2(run.err.contains(QStringLiteral("runs as another user (uid %1, not 0); nothing was "
                                             "sent to it")
                                      .arg(stranger)),
             run.describe().constData());
    QVERIFY(run.out.isEmpty());
    long total = -1;
    QVERIFY2(readable(received[0], 10000), "the stranger saw no connection end");
    QCOMPARE(::read(received[0], &total, sizeof total), ssize_t(sizeof total));
    QCOMPARE(total, 0L);
}

void TestToolAnswers::strangerIsRefusedBeforeTheRequest()
{
    // Our own server, taken for a stranger's by a connection that trusts another user only.
    const QString path = m_folder.filePath(QStringLiteral("own.sock"));
    QLocalServer::removeServer(path);
    QLocalServer server;
    QVERIFY(server.listen(path));
    const CliConnection connection(path, ::geteuid() + 1);
    const auto answer = connection.send("{\"secret\": 1}\n", std::chrono::seconds(5));
    QVERIFY(!answer);
    QCOMPARE(answer.error().kind, CliConnection::Error::Kind::stranger);
    QVERIFY2(answer.error().message.contains(QLatin1String("nothing was sent")),
             qPrintable(answer.error().message));
    QTRY_VERIFY(server.hasPendingConnections());
    QLocalSocket *socket = server.nextPendingConnection();
    if (socket->state() == QLocalSocket::ConnectedState)
        QVERIFY(socket->waitForDisconnected(QuillstemTest::hangBoundMs(5000)));
    QCOMPARE(socket->readAll(), QByteArray());

    // The same server, trusted as its own user's, gets the request.
    // Nothing answers here: the request's arrival is what counts, and the deadline ends it.
    const CliConnection own(path, ::geteuid());
    const auto sent = own.send("{\"secret\": 1}\n", std::chrono::milliseconds(300));
    QVERIFY(!sent);
    QCOMPARE(sent.error().kind, CliConnection::Error::Kind::timedOut);
    QTRY_VERIFY(server.hasPendingConnections());
    QLocalSocket *trusted = server.nextPendingConnection();
    QByteArray arrived;
    QTRY_COMPARE(arrived += trusted->readAll(), QByteArray("{\"secret\": 1}\n"));
}

void TestToolAnswers::answerBeyondTheBoundIsUnreadable()
{
    // A whole log as long as the store keeps, written in JSON at its longest, still fits.
    static_assert(CliConnection::maximumAnswerSize > qsizetype(20'000'000) * 6);
    const QString path = m_folder.filePath(QStringLiteral("endless.sock"));
    RawListener listener(path, 4);
    QVERIFY(listener.isListening());
    std::atomic<qint64> written = 0;
    std::atomic<bool> toolEnded = false;
    std::thread flood([&] {
        // A tool that never started, or ended before it called, never connects.
        pollfd waiting{listener.descriptor(), POLLIN, 0};
        while (::poll(&waiting, 1, 50) != 1) {
            if (toolEnded)
                return;
        }
        const int connection = ::accept(listener.descriptor(), nullptr, nullptr);
        if (connection < 0)
            return;
        char buffer[4096];
        (void)!::read(connection, buffer, sizeof buffer);
        const QByteArray chunk(1 << 20, 'x');
        while (written <= CliConnection::maximumAnswerSize) {
            const ssize_t sent
                    = ::send(connection, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
            if (sent <= 0)
                break;
            written += sent;
        }
        ::close(connection);
    });
    const ToolRun run = ToolRun::of({QStringLiteral("logs")}, environment(path));
    toolEnded = true;
    flood.join();
    QVERIFY2(run.status == 76, run.describe().constData());
    QVERIFY2(run.err.startsWith(QLatin1String("quillstem: the answer is longer than 121 MB")),
             run.describe().constData());
    QVERIFY(written > CliConnection::maximumAnswerSize);
}

void TestToolAnswers::answerSentBeforeTheRequestWasReadIsReported()
{
    // A crowded server turns each connection away: its answer, then the end of the connection,
    // while the request is still arriving.
    const QString path = m_folder.filePath(QStringLiteral("crowded.sock"));
    RawListener listener(path, 8);
    QVERIFY(listener.isListening());
    const QByteArray line
            = failureAnswer("busy",
                            "Quillstem is serving too many command connections at once. Try "
                            "again in a moment.")
            + '\n';
    std::atomic<bool> stopping = false;
    std::atomic<int> turnedAway = 0;
    std::thread server([&] {
        while (!stopping) {
            pollfd waiting{listener.descriptor(), POLLIN, 0};
            if (::poll(&waiting, 1, 50) != 1)
                continue;
            const int connection = ::accept(listener.descriptor(), nullptr, nullptr);
            if (connection < 0)
                continue;
            (void)readable(connection, 5000);
            (void)!::send(connection, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
            ::close(connection);
            ++turnedAway;
        }
    });
    const auto stop = qScopeGuard([&] {
        stopping = true;
        server.join();
    });
    // A request longer than the socket holds is still being written when the server has gone.
    QStringList arguments{QStringLiteral("--no-launch"),
                          QStringLiteral("config"),
                          QStringLiteral("create"),
                          QStringLiteral("--project"),
                          m_folder.path(),
                          QStringLiteral("--name"),
                          QStringLiteral("Crowded")};
    for (const char name : {'A', 'B', 'C', 'D'})
        arguments << QStringLiteral("--env")
                  << QString(QLatin1Char(name)) + QLatin1Char('=') + QString(120'000, u'v');
    const ToolRun run = ToolRun::of(arguments, environment(path));
    // The answer that came is the one told: busy, try again, not a server taken for dead.
    QVERIFY2(run.status == 75, run.describe().constData());
    QVERIFY2(run.err.startsWith(QStringLiteral("quillstem: Quillstem is serving too many command "
                                               "connections at once. Try again in a moment. "
                                               "(busy)")),
             run.describe().constData());
    QVERIFY(run.out.isEmpty());
    QVERIFY(turnedAway >= 1);
}

QS_REGISTER_TEST(TestToolAnswers);
#include "tst_ToolAnswers.moc"
