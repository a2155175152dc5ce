#include "CliApplicationStarter.h"

#include "Commands/QuillstemSocket.h"
#include "Models/ControlCharacters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The application says why it could not serve in its last reports: no more than this is read.
constexpr qsizetype capturedTail = qsizetype(64) * 1024;
// A sentence longer than this is cut, and only this many of the last ones are told.
constexpr qsizetype longestSentence = 500;
constexpr qsizetype mostSentences = 4;

// What the started application reports to the tool: an anonymous file only this user can open,
// read once it has ended or the wait has run out. Unlike a pipe it never fills and never breaks
// when the tool has gone while the application lives on, and it leaves nothing behind.
class ReportCapture
{
public:
    ReportCapture()
    {
        const QByteArray folder = QFile::encodeName(QDir::tempPath());
        m_descriptor
                = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (m_descriptor >= 0)
            return;
        // A file system without anonymous files: a named one, gone from the folder at once.
        QByteArray name = folder + "/quillstem-start-XXXXXX";
        m_descriptor = ::mkostemp(name.data(), O_CLOEXEC);
        if (m_descriptor >= 0)
            ::unlink(name.constData());
    }
    ~ReportCapture()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    ReportCapture(const ReportCapture &) = delete;
    ReportCapture &operator=(const ReportCapture &) = delete;

    // Below 0 when no file could be made; the application's reports then go nowhere.
    int descriptor() const { return m_descriptor; }

    // The last lines written so far, whole.
    QByteArray tail() const
    {
        using FileStatus = struct stat;
        FileStatus status{};
        if (m_descriptor < 0 || ::fstat(m_descriptor, &status) != 0)
            return {};
        const off_t from = std::max(off_t(0), status.st_size - off_t(capturedTail));
        QByteArray bytes(qsizetype(status.st_size - from), Qt::Uninitialized);
        qsizetype read = 0;
        while (read < bytes.size()) {
            const ssize_t got = ::pread(
                    m_descriptor, bytes.data() + read, size_t(bytes.size() - read), from + read);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            read += got;
        }
        bytes.truncate(read);
        // Begun half way through a line: that line is not the application's whole sentence.
        if (from > 0)
            bytes.remove(0, bytes.indexOf('\n') + 1);
        return bytes;
    }

private:
    int m_descriptor = -1;
};

// The report's objects, one a line; a line that is none is not the application's.
QList<QJsonObject> reportedObjects(const QByteArray &reported)
{
    QList<QJsonObject> objects;
    for (const QByteArray &line : reported.split('\n')) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        if (document.isObject())
            objects.append(document.object());
    }
    return objects;
}

// The copy that holds the folder, when the application deferred to it and said so.
struct Holder
{
    qint64 pid = 0;
    std::optional<QString> socket;
    std::optional<QString> unserved;
    bool quitting = false;
};

std::optional<Holder> deferredTo(const QByteArray &reported)
{
    std::optional<Holder> holder;
    for (const QJsonObject &object : reportedObjects(reported)) {
        const QJsonValue told = object.value(QStringLiteral("holder"));
        if (!told.isObject())
            continue;
        const QJsonObject fields = told.toObject();
        Holder found{fields.value(QStringLiteral("pid")).toInteger(), {}, {}, false};
        if (const QJsonValue socket = fields.value(QStringLiteral("socket")); socket.isString())
            found.socket = socket.toString();
        if (const QJsonValue why = fields.value(QStringLiteral("unserved")); why.isString())
            found.unserved = why.toString();
        found.quitting = fields.value(QStringLiteral("quitting")).toBool();
        holder = found;
    }
    return holder;
}

// The tool's own sentence, then the application's reason when it gave one.
QString withReason(const QString &sentence, const QByteArray &reported)
{
    const QString reason = CliApplicationStarter::sentencesIn(reported);
    return reason.isEmpty() ? sentence + QLatin1Char('.')
                            : sentence + QStringLiteral(": ") + reason;
}

// "quit with status 3", "was killed by signal 11 (Segmentation fault)".
QString endText(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("was killed by signal %1 (%2)")
                .arg(WTERMSIG(status))
                .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    return QStringLiteral("quit with status %1").arg(WEXITSTATUS(status));
}

// Whether the process has ended. A zombie has: its descriptors, and so its locks, are gone.
bool hasEnded(qint64 pid)
{
    if (pid <= 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "4242 (name) S …": the name may hold anything, the state follows its last parenthesis.
    const QByteArray text = stat.readAll();
    const qsizetype state = text.lastIndexOf(')') + 2;
    return state < 2 || state >= text.size() || text.at(state) == 'Z' || text.at(state) == 'X';
}

} // namespace

CliApplicationStarter::CliApplicationStarter(QString toolPath, QProcessEnvironment environment)
    : m_toolPath(std::move(toolPath))
    , m_environment(std::move(environment))
{ }

QString CliApplicationStarter::applicationPath() const
{
    // Contents/Helpers/quillstem → Contents/MacOS/quillstem
    const QDir helpers = QFileInfo(m_toolPath).absoluteDir();
    return QDir::cleanPath(helpers.absoluteFilePath(QStringLiteral("../MacOS/quillstem")));
}

std::optional<QString> CliApplicationStarter::refusal() const
{
    const QFileInfo application(applicationPath());
    if (!application.isFile() || !application.isExecutable())
        return QStringLiteral("Quillstem is not running, and there is no Quillstem at %1 to "
                              "start.")
                .arg(applicationPath());
    // A menu-bar application needs somewhere to show its menu; a headless platform counts.
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!m_environment.value(QString::fromLatin1(variable)).isEmpty())
            return std::nullopt;
    }
    return QStringLiteral("Quillstem is not running, and it cannot be started here: there is no "
                          "display (DISPLAY and WAYLAND_DISPLAY are not set). Start Quillstem on "
                          "a desktop (or under xvfb-run), then try again.");
}

std::expected<pid_t, QString> CliApplicationStarter::spawn(int reports) const
{
    // Started as our own child, so that its end is seen the moment it comes (a detached start
    // hands it to another parent, and a dead child nobody reaps looks alive). It outlives the
    // tool, which never waits for it once it answers, and so it takes nothing of the caller's
    // along: a session of its own keeps it from the terminal's signals, "/" keeps no folder of
    // the caller's busy (the environment's relative paths were made absolute against it before,
    // see CliCallerPaths, so they still name what the caller meant), default signals let 'kill' end
    // it whatever the caller blocked or ignored (this tool ignores SIGPIPE), and of the descriptors
    // only 0-2 on /dev/null and its report stay, so a caller's pipe ends and a caller's lock are
    // let go when the caller lets go.
    const QByteArray program = QFile::encodeName(applicationPath());
    const QByteArray argument = launchArgument().toLocal8Bit();
    const QByteArray reportArgument = CliApplicationStarter::reportArgument().toLocal8Bit();
    std::vector<QByteArray> environment;
    for (const QString &entry : m_environment.toStringList())
        environment.push_back(entry.toLocal8Bit());
    std::vector<char *> argv{const_cast<char *>(program.constData()),
                             const_cast<char *>(argument.constData()),
                             nullptr,
                             nullptr};
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its log is not the tool's output; what it reports says why it could not serve.
    if (reports >= 0) {
        posix_spawn_file_actions_adddup2(&actions, reports, reportDescriptor);
        argv[2] = const_cast<char *>(reportArgument.constData());
    }
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        posix_spawn_file_actions_addopen(&actions,
                                         descriptor,
                                         "/dev/null",
                                         descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY,
                                         0);
    }
    // Without a report the caller's own descriptor 3 goes too.
    posix_spawn_file_actions_addclosefrom_np(
            &actions, reports >= 0 ? reportDescriptor + 1 : reportDescriptor);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(
            &pid, program.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return std::unexpected(
                QStringLiteral("Quillstem could not be started from %1: %2")
                        .arg(applicationPath(), QString::fromLocal8Bit(strerror(spawned))));
    return pid;
}

std::expected<void, QString> CliApplicationStarter::start(const QString &socketPath,
                                                          std::chrono::milliseconds limit) const
{
    if (const std::optional<QString> why = refusal())
        return std::unexpected(*why);
    auto reports = std::make_unique<ReportCapture>();
    auto started = spawn(reports->descriptor());
    if (!started)
        return std::unexpected(started.error());
    pid_t pid = *started;
    // The copy the started one left the folder to: when it ends before its socket answers (it
    // was quitting, say), the folder is free, and a copy started then takes it.
    std::optional<Holder> ending;
    // The socket appears once its server listens; there is no event to wait on from here.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool running = true;
    while (!QuillstemSocket::isSocketAcceptingConnections(socketPath)) {
        int status = 0;
        if (running && ::waitpid(pid, &status, WNOHANG) == pid) {
            running = false;
            // A clean quit is an instance that found another one holding the same folder: when
            // that one serves this socket it answers soon, when it serves another one nothing
            // ever will. Any other end is the start failing.
            const QByteArray reported = reports->tail();
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return std::unexpected(withReason(QStringLiteral("Quillstem started but %1 before "
                                                                 "it answered on %2")
                                                          .arg(endText(status), socketPath),
                                                  reported));
            const std::optional<Holder> holder = deferredTo(reported);
            // What a holder that quits, or has gone, says of its socket no longer holds.
            const bool staying = holder && !holder->quitting && !hasEnded(holder->pid);
            // A holder that serves nothing will not answer however long this waits.
            if (staying && !holder->socket && holder->unserved)
                return std::unexpected(
                        QStringLiteral("Another Quillstem (pid %1) holds Quillstem's folder but "
                                       "serves no socket, so nothing will answer on %2: %3 End it "
                                       "with 'kill %1' (it finishes its records first), then try "
                                       "again.")
                                .arg(holder->pid)
                                .arg(socketPath, ControlCharacters::escaped(*holder->unserved)));
            if (staying && holder->socket
                && QDir::cleanPath(*holder->socket) != QDir::cleanPath(socketPath))
                return std::unexpected(withReason(
                        QStringLiteral("Quillstem started but left its folder to a copy that "
                                       "serves another socket, so nothing will answer on %1")
                                .arg(socketPath),
                        reported));
            // Its socket answers soon, or it ends (quitting, or even while it serves) and the
            // folder is free for a copy started then.
            ending = holder;
        }
        if (!running && ending && hasEnded(ending->pid)) {
            ending.reset();
            reports = std::make_unique<ReportCapture>();
            started = spawn(reports->descriptor());
            if (!started)
                return std::unexpected(started.error());
            pid = *started;
            running = true;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            const qint64 seconds = (limit.count() + 999) / 1000;
            if (!running && ending && ending->quitting)
                return std::unexpected(
                        QStringLiteral("Another Quillstem (pid %1) holds Quillstem's folder and "
                                       "is quitting; it had not ended within %2 s, so nothing "
                                       "answered on %3. Try again once it has ended.")
                                .arg(ending->pid)
                                .arg(seconds)
                                .arg(socketPath));
            return std::unexpected(withReason(
                    QStringLiteral("Quillstem was started but did not answer on %1 within %2 s")
                            .arg(socketPath)
                            .arg(seconds),
                    reports->tail()));
        }
        std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(40ms, deadline - now));
    }
    return {};
}

QString CliApplicationStarter::sentencesIn(const QByteArray &reported)
{
    QStringList sentences;
    for (const QJsonObject &object : reportedObjects(reported)) {
        const QJsonValue said = object.value(QStringLiteral("said"));
        QString text = said.toString().trimmed();
        if (!said.isString() || text.isEmpty())
            continue;
        if (text.size() > longestSentence)
            text = text.first(longestSentence) + QChar(0x2026);
        sentences.append(ControlCharacters::escaped(text));
    }
    if (sentences.size() > mostSentences)
        sentences.remove(0, sentences.size() - mostSentences);
    return sentences.join(QLatin1Char(' '));
}
