#include "CliArguments.h"
#include "CliExitStatus.h"
#include "CliRunner.h"
#include "Commands/QuillstemSocketPaths.h"
#include "Platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

#include <unistd.h>

// No QCoreApplication: the tool runs no event loop, and starting fast matters to the agents
// that call it many times in a row.
int main(int argc, char *argv[])
{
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
