/*
 * Writes and reads back the one-line account of how a launched app ended. headline builds the line
 * from an Ending, and parse recovers the Ending with one regular expression. endDescription
 * supplies the words about a signal, using signalName when the platform has a name for that
 * number.
 */
#include "AppEnd.h"

#include "Models/BuildOutputLines.h"

#include <QRegularExpression>

#include <array>
#include <csignal>
#include <utility>

namespace {

const QRegularExpression &endingPattern()
{
    // The app name is the shortest text, starting with a non-space, that the rest of the line fits
    // after. Next comes either a status, which may be negative, or a signal number with an
    // optional (SIG…) name. The line then ends with "." or with ": " and the last line.
    static const QRegularExpression pattern(QStringLiteral(
            R"(^(?<app>\S.*?) (?:exited with status (?<status>-?\d+)|ended by signal (?<signal>\d+)(?: \(SIG[A-Z0-9]+\))?)(?:\.|: (?<line>.*))$)"));
    return pattern;
}

} // namespace

namespace AppEnd {

QString signalName(int signal)
{
    // Signal numbers differ between platforms, so the table is keyed by the platform's own
    // constants.
    static const std::array<std::pair<int, const char *>, 18> names{{
            {SIGHUP, "SIGHUP"},
            {SIGINT, "SIGINT"},
            {SIGQUIT, "SIGQUIT"},
            {SIGILL, "SIGILL"},
            {SIGTRAP, "SIGTRAP"},
            {SIGABRT, "SIGABRT"},
            {SIGBUS, "SIGBUS"},
            {SIGFPE, "SIGFPE"},
            {SIGKILL, "SIGKILL"},
            {SIGUSR1, "SIGUSR1"},
            {SIGSEGV, "SIGSEGV"},
            {SIGUSR2, "SIGUSR2"},
            {SIGPIPE, "SIGPIPE"},
            {SIGALRM, "SIGALRM"},
            {SIGTERM, "SIGTERM"},
            {SIGSYS, "SIGSYS"},
            {SIGXCPU, "SIGXCPU"},
            {SIGXFSZ, "SIGXFSZ"},
    }};
    for (const auto &[number, name] : names) {
        if (number == signal)
            return QLatin1StringView(name).toString();
    }
    return {};
}

QString endDescription(const Ending &ending)
{
    if (!ending.bySignal)
        return QStringLiteral("exit status %1").arg(ending.status);
    const QString name = signalName(ending.status);
    return name.isEmpty() ? QStringLiteral("signal %1").arg(ending.status)
                          : QStringLiteral("signal %1 (%2)").arg(ending.status).arg(name);
}

QString headline(const Ending &ending)
{
    QString text = ending.appName
            + (ending.bySignal ? QStringLiteral(" ended by ") + endDescription(ending)
                               : QStringLiteral(" exited with status %1").arg(ending.status));
    text += ending.lastLine ? QStringLiteral(": ") + *ending.lastLine : QStringLiteral(".");
    return BuildOutputLines::cutHeadline(text);
}

std::optional<Ending> parse(QStringView headline)
{
    const QRegularExpressionMatch match = endingPattern().match(headline);
    if (!match.hasMatch())
        return std::nullopt;
    Ending ending;
    ending.appName = match.captured(u"app");
    ending.bySignal = match.hasCaptured(u"signal");
    bool ok = false;
    // Reads whichever number matched. A value too large for an int fails toInt, and the line is
    // then not taken as an ending.
    ending.status
            = (ending.bySignal ? match.capturedView(u"signal") : match.capturedView(u"status"))
                      .toInt(&ok);
    if (!ok)
        return std::nullopt;
    if (match.hasCaptured(u"line"))
        ending.lastLine = match.captured(u"line");
    return ending;
}

} // namespace AppEnd
