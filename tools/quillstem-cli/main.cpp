#include "CliArguments.h"
#include "CliCallerPaths.h"
#include "CliExitStatus.h"
#include "CliRunner.h"
#include "Commands/QuillstemSocketPaths.h"
#include "Platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A standard descriptor the caller closed would be the next one opened, the socket's say, and the
// answer would go back into Quillstem. Each is taken by /dev/null opened for reading: a write to
// it still fails as one to a closed descriptor does, so a closed output is still told as one.
void holdClosedStandardDescriptors()
{
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", O_RDONLY);
        if (opened >= 0 && opened != descriptor) {
            ::dup2(opened, descriptor);
            ::close(opened);
        }
    }
}

} // namespace

// No QCoreApplication: the tool runs no event loop, and starting fast matters to the agents
// that call it many times in a row.
int main(int argc, char *argv[])
{
    holdClosedStandardDescriptors();
    // An output whose reader has gone is a failed write, told and ended with a status, not a
    // death by signal; the socket's sends never raise it either.
    std::signal(SIGPIPE, SIG_IGN);

    QStringList arguments;
    for (int index = 1; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));

    const auto invocation = CliArguments::parse(arguments, QDir::currentPath());
    if (!invocation) {
        const QByteArray text = (QStringLiteral("quillstem: ") + invocation.error().message
                                 + QLatin1Char('\n') + invocation.error().usage + QLatin1Char('\n'))
                                        .toUtf8();
        std::fputs(text.constData(), stderr);
        return CliExitStatus::usage;
    }

    // Before anything reads them: the data folder's look-up, the socket path, what a started
    // Quillstem is handed. Help and the version need none of them.
    if (invocation->action == CliInvocation::Action::request
        || invocation->action == CliInvocation::Action::wait) {
        if (const auto made = CliCallerPaths::makeAbsolute(); !made) {
            std::fputs((QStringLiteral("quillstem: ") + made.error() + QLatin1Char('\n'))
                               .toUtf8()
                               .constData(),
                       stderr);
            return CliExitStatus::usage;
        }
    }
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    CliRunner::Context context;
    context.toolPath = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    context.socketPath = QuillstemSocketPaths::socketPath(AppPaths::standard(), environment);
    context.environment = environment;
    context.user = ::geteuid();
    context.errorsIsTerminal = ::isatty(STDERR_FILENO) == 1;
    CliRunner runner(std::move(context));
    return runner.run(*invocation);
}
