#include "CliApplicationStarter.h"

#include "Commands/QuillstemSocket.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <thread>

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
    QProcess process;
    process.setProgram(applicationPath());
    process.setArguments({launchArgument()});
    process.setProcessEnvironment(m_environment);
    // Its log is not the tool's output.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return std::unexpected(QStringLiteral("Quillstem could not be started from %1: %2")
                                       .arg(applicationPath(), process.errorString()));
    // The socket appears once its server listens; there is no event to wait on from here.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!QuillstemSocket::isSocketAcceptingConnections(socketPath)) {
        // A copy that finds Quillstem already running quits once that one answers.
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH
            && !QuillstemSocket::isSocketAcceptingConnections(socketPath))
            return std::unexpected(QStringLiteral("Quillstem started but quit before it "
                                                  "answered on %1.")
                                           .arg(socketPath));
        if (std::chrono::steady_clock::now() >= deadline)
            return std::unexpected(QStringLiteral("Quillstem was started but did not answer on %1 "
                                                  "within %2 s.")
                                           .arg(socketPath)
                                           .arg(limit.count() / 1000));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return {};
}
