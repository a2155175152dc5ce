#include "AdministratorScript.h"
#include "Answer.h"
#include "Invocation.h"
#include "RootState.h"
#include "Tools.h"

#include <QProcess>

#include <optional>

// "osascript" as Quillstem uses it: only to run its administrator script, given as "-e", the
// script, "--" and the script's seven arguments. The stand-in carries out the script's steps
// itself: the path guards (no line feed; the launcher path under this root), the quoting of
// every path, and the shell command, run with /bin/sh as the current user and without any
// prompt. Failures look as osascript reports them: "<start>:<end>: execution error: <message>
// (<number>)" on standard error and status 1. The knobs of the query "osascript" (see Answer.h)
// replace the whole run, e.g. to play an administrator who cancels the prompt.

namespace {

namespace Script = AdministratorScript;

// AppleScript's "quoted form of": single quotes, an embedded quote as quote, backslash, quote,
// quote.
QString quotedForm(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

// An error raised by one statement of the script, placed as osascript places it.
GeneratedAnswer executionError(const QString &statement, const QString &message, int number)
{
    const QString script = Script::text();
    const qsizetype start = qMax<qsizetype>(0, script.indexOf(statement));
    const QString text = QStringLiteral("%1:%2: execution error: %3 (%4)\n")
                                 .arg(QString::number(start),
                                      QString::number(start + statement.size()),
                                      message,
                                      QString::number(number));
    return GeneratedAnswer{{}, text.toUtf8(), 1};
}

GeneratedAnswer scriptError(const QString &message)
{
    return executionError(QStringLiteral("error \"%1\"").arg(message), message, -2700);
}

struct ScriptArguments
{
    QString action;
    QString source;
    QString current;
    QString previous;
    QString legacy;
    QString destination;
    QString replaceFlag;
};

// The shell command the script builds, with "/usr/local/bin" under this root.
std::optional<QString> shellCommand(const ScriptArguments &arguments, const QString &localBin)
{
    const QString source = quotedForm(arguments.source);
    const QString current = quotedForm(arguments.current);
    const QString previous = quotedForm(arguments.previous);
    const QString legacy = quotedForm(arguments.legacy);
    const QString destination = quotedForm(arguments.destination);
    const QString exists = QStringLiteral("[ -e %1 ] || [ -L %1 ]").arg(destination);
    const QString pointsAtSource
            = QStringLiteral("/usr/bin/readlink %1 2>/dev/null | /usr/bin/grep -Fqx %2")
                      .arg(destination, source);
    const QString remove = QStringLiteral("/bin/rm -f %1").arg(destination);

    if (arguments.action == Script::installAction()) {
        QString clearStep;
        if (arguments.replaceFlag == Script::replaceAnythingFlag()) {
            clearStep = remove + QStringLiteral(" && ");
        } else if (arguments.replaceFlag == Script::replaceManagedFlag()) {
            clearStep = QStringLiteral(
                                "if %1; then if /usr/bin/cmp -s %2 %5 || /usr/bin/cmp -s %3 %5 || "
                                "/usr/bin/cmp -s %4 %5 || %6; then %7; else exit 73; fi; fi && ")
                                .arg(exists,
                                     current,
                                     previous,
                                     legacy,
                                     destination,
                                     pointsAtSource,
                                     remove);
        } else {
            clearStep = QStringLiteral("if %1; then exit 73; fi; ").arg(exists);
        }
        return QStringLiteral("/bin/mkdir -p %1 && %2/usr/bin/install -m 755 %3 %4")
                .arg(localBin, clearStep, current, destination);
    }
    if (arguments.action == Script::uninstallAction()) {
        return QStringLiteral(
                       "if /usr/bin/cmp -s %1 %4; then %6; elif /usr/bin/cmp -s %2 %4; then %6; "
                       "elif /usr/bin/cmp -s %3 %4; then %6; elif %5; then %6; else exit 73; fi")
                .arg(current, previous, legacy, destination, pointsAtSource, remove);
    }
    return std::nullopt;
}

// `do shell script`: the command's output is the result; a non-zero status is an error whose
// message is what the command wrote to standard error.
GeneratedAnswer doShellScript(const QString &command)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!shell.waitForStarted(-1))
        return executionError(QStringLiteral("do shell script"), shell.errorString(), -1);
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    const QByteArray output = shell.readAllStandardOutput();
    QByteArray errorOutput = shell.readAllStandardError();
    const int status = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : 1;
    if (status == 0)
        return GeneratedAnswer{output, {}, 0};
    while (errorOutput.endsWith('\n'))
        errorOutput.chop(1);
    const QString message = errorOutput.isEmpty()
            ? QStringLiteral("The command exited with a non-zero status.")
            : QString::fromUtf8(errorOutput);
    return executionError(
            QStringLiteral("do shell script shellCommand with administrator privileges"),
            message,
            status);
}

GeneratedAnswer runAdministratorScript(const QString &root, const QStringList &scriptArguments)
{
    if (scriptArguments.size() < 7) {
        const int missing = int(scriptArguments.size()) + 1;
        return executionError(QStringLiteral("item %1 of argv").arg(missing),
                              QStringLiteral("Can’t get item %1 of argv.").arg(missing),
                              -1728);
    }
    const ScriptArguments arguments{scriptArguments.at(0),
                                    scriptArguments.at(1),
                                    scriptArguments.at(2),
                                    scriptArguments.at(3),
                                    scriptArguments.at(4),
                                    scriptArguments.at(5),
                                    scriptArguments.at(6)};
    const bool atSystemRoot = root == QLatin1String("/");
    const QString launcherPath = atSystemRoot ? QStringLiteral("/usr/local/bin/quillstem")
                                              : root + QStringLiteral("/usr/local/bin/quillstem");
    if (arguments.source.contains(QLatin1Char('\n'))
        || arguments.destination.contains(QLatin1Char('\n')))
        return scriptError(Script::invalidPathMessage());
    if (arguments.destination != launcherPath)
        return scriptError(Script::invalidDestinationMessage());
    const QString localBin = atSystemRoot ? QStringLiteral("/usr/local/bin")
                                          : quotedForm(root + QStringLiteral("/usr/local/bin"));
    const std::optional<QString> command = shellCommand(arguments, localBin);
    if (!command)
        return scriptError(Script::invalidActionMessage());
    return doShellScript(*command);
}

} // namespace

int runOsascript(const Invocation &invocation)
{
    const QStringList &arguments = invocation.arguments;
    if (arguments.size() < 3 || arguments.at(0) != QLatin1String("-e")
        || arguments.at(1) != Script::text() || arguments.at(2) != QLatin1String("--")) {
        Output::standardError(
                "osascript: the stand-in runs only Quillstem's administrator script, as "
                "\"-e\" <script> \"--\" <arguments>\n");
        return 1;
    }
    const std::optional<RootState> state = RootState::find(invocation.invokedPath);
    if (!state)
        return Output::error(QStringLiteral("osascript"),
                             QStringLiteral("no stand-in root above ") + invocation.invokedPath,
                             1);
    const auto loaded = state->load();
    if (!loaded)
        return Output::error(QStringLiteral("osascript"), loaded.error(), 1);
    const Answer answer(QStringLiteral("osascript"), *loaded, state->root());
    const QStringList scriptArguments = arguments.mid(3);
    return answer.play([&] { return runAdministratorScript(state->root(), scriptArguments); });
}
