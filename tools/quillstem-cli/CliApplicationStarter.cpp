#include "CliApplicationStarter.h"

#include "Commands/QuillstemSocket.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// "quit with status 3", "was killed by signal 11 (Segmentation fault)".
QString endText(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("was killed by signal %1 (%2)")
                .arg(WTERMSIG(status))
                .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    return QStringLiteral("quit with status %1").arg(WEXITSTATUS(status));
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

std::expected<void, QString> CliApplicationStarter::start(const QString &socketPath,
                                                          std::chrono::milliseconds limit) const
{
    if (const std::optional<QString> why = refusal())
        return std::unexpected(*why);
    // Started as our own child, so that its end is seen the moment it comes (a detached start
    // hands it to another parent, and a dead child nobody reaps looks alive). A session of its
    // own keeps it from the terminal's signals; it outlives the tool, which never waits for it
    // once it answers.
    const QByteArray program = QFile::encodeName(applicationPath());
    const QByteArray argument = launchArgument().toLocal8Bit();
    std::vector<QByteArray> environment;
    for (const QString &entry : m_environment.toStringList())
        environment.push_back(entry.toLocal8Bit());
    std::vector<char *> argv{const_cast<char *>(program.constData()),
                             const_cast<char *>(argument.constData()),
                             nullptr};
    std::vector<char *> envp;
    for (QByteArray &entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its log is not the tool's output.
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions,
                                         descriptor,
                                         "/dev/null",
                                         descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY,
                                         0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(
            &pid, program.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0)
        return std::unexpected(
                QStringLiteral("Quillstem could not be started from %1: %2")
                        .arg(applicationPath(), QString::fromLocal8Bit(strerror(spawned))));
    // The socket appears once its server listens; there is no event to wait on from here.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool running = true;
    while (!QuillstemSocket::isSocketAcceptingConnections(socketPath)) {
        int status = 0;
        if (running && ::waitpid(pid, &status, WNOHANG) == pid) {
            running = false;
            // A clean quit is an instance that found another one serving the same folder: that
            // one answers soon. Any other end is the start failing.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                return std::unexpected(QStringLiteral("Quillstem started but %1 before it "
                                                      "answered on %2.")
                                               .arg(endText(status), socketPath));
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::unexpected(QStringLiteral("Quillstem was started but did not answer on %1 "
                                                  "within %2 s.")
                                           .arg(socketPath)
                                           .arg(limit.count() / 1000));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return {};
}
