/*
 * Holds the fixed table of commands that usage lines and help are built from, and turns it into
 * text. Each entry pairs a command key with its synopsis and a one-line summary. usageLine looks a
 * command up by its exact key. isTopic and helpFor also accept a group word such as "config",
 * which matches every entry whose key begins with that word and a space. help assembles the full
 * text: the general usage line, every entry, the options, the milestones and the exit statuses,
 * with the numbers filled in from the constants they describe.
 */
#include "CliUsage.h"

#include "CliBusyText.h"
#include "CliExitStatus.h"
#include "CliInvocation.h"

#include <QStringList>

#include <algorithm>

namespace CliUsage {

// Built once, on the first call, and returned by reference, so every caller reads the same list.
// Its order is the order help prints, and for a key given twice usageLine would return the first.
const QList<Entry> &entries()
{
    // Keys of several words such as "config create" are whole strings here, so a group word like
    // "config" is no entry of its own and is reached only through the prefix match in isTopic and
    // helpFor.
    static const QList<Entry> all{
            {QStringLiteral("ping"),
             QStringLiteral("ping"),
             QStringLiteral("Check that Quillstem answers; prints its version and process.")},
            {QStringLiteral("doctor"),
             QStringLiteral("doctor"),
             QStringLiteral("Run the self-check (socket, Xcode, command installation, the "
                            "selected configuration).")},
            {QStringLiteral("discover"),
             QStringLiteral("discover PATH [--xcode XCODE] [--scheme SCHEME]"),
             QStringLiteral("List Xcode installations, projects, schemes, build configurations "
                            "and destinations.")},
            {QStringLiteral("config list"),
             QStringLiteral("config list"),
             QStringLiteral("List saved run configurations; * marks the active one.")},
            {QStringLiteral("config show"),
             QStringLiteral("config show [CONFIG]"),
             QStringLiteral("Show one configuration (by name or UUID; the active one when "
                            "omitted).")},
            {QStringLiteral("config create"),
             QStringLiteral("config create --project PATH [--name NAME] [--xcode XCODE] "
                            "[--scheme SCHEME] [--destination DEST] [--build-configuration NAME] "
                            "[--inherit-launch-settings | --no-inherit-launch-settings] "
                            "[--allow-provisioning-updates] [--activate | --no-activate] "
                            "[--env KEY=VALUE]... "
                            "[-- LAUNCH-ARGUMENT...]"),
             QStringLiteral("Save a new run configuration; it becomes the active one unless "
                            "--no-activate.")},
            {QStringLiteral("config activate"),
             QStringLiteral("config activate CONFIG"),
             QStringLiteral("Make a configuration the active one.")},
            {QStringLiteral("config delete"),
             QStringLiteral("config delete CONFIG --yes"),
             QStringLiteral("Delete a configuration; --yes confirms it (ask the user first).")},
            {QStringLiteral("run"),
             QStringLiteral("run [CONFIG]"),
             QStringLiteral("Build, install, launch and watch (the active configuration when "
                            "omitted); prints the operation's UUID.")},
            {QStringLiteral("build"),
             QStringLiteral("build [CONFIG]"),
             QStringLiteral("Build only; prints the operation's UUID.")},
            {QStringLiteral("stop"),
             QStringLiteral("stop"),
             QStringLiteral("Stop the operation in progress.")},
            {QStringLiteral("status"),
             QStringLiteral("status [--active]"),
             QStringLiteral("What Quillstem is doing, the selected configuration and the last "
                            "completion (--active: the operation in progress only).")},
            {QStringLiteral("logs"),
             QStringLiteral("logs [--operation UUID] [--stage STAGE] [--errors] [--tail N] "
                            "[--summary] [--offset N] [--generation UUID]"),
             QStringLiteral("Print an operation's retained log (the last run's when no operation "
                            "is given); the filters apply in this order: --stage, --errors, "
                            "--tail. Read --tail first; whole logs can be long.")},
            {QStringLiteral("operation list"),
             QStringLiteral("operation list [--limit N]"),
             QStringLiteral("List recent operations, newest first.")},
            {QStringLiteral("operation show"),
             QStringLiteral("operation show UUID"),
             QStringLiteral("Show an operation: state, stages, outcome; a failed build's error "
                            "lines.")},
            {QStringLiteral("operation stop"),
             QStringLiteral("operation stop UUID"),
             QStringLiteral("Stop that operation if it is still the one in progress.")},
            {QStringLiteral("operation wait"),
             QStringLiteral("operation wait UUID --until MILESTONE [--timeout SECONDS]"),
             QStringLiteral("Wait until the operation reaches MILESTONE, showing its progress "
                            "(not with --json). Without --timeout the wait lasts as long as the "
                            "operation runs, which a run may do until it is stopped; give "
                            "--timeout when the operation is not yours.")},
            {QStringLiteral("operation diagnose"),
             QStringLiteral("operation diagnose UUID"),
             QStringLiteral("Explain how an operation ended and what to do next.")},
            {QStringLiteral("simulators list"),
             QStringLiteral("simulators list [--xcode XCODE | --config CONFIG]"),
             QStringLiteral("List simulators, runtimes and device types.")},
            {QStringLiteral("simulators create"),
             QStringLiteral("simulators create --name NAME [--runtime RUNTIME] "
                            "[--device-type TYPE] [--xcode XCODE | --config CONFIG] "
                            "[--request-id UUID]"),
             QStringLiteral("Create a simulator (--request-id makes a retry safe).")},
            {QStringLiteral("simulators clone"),
             QStringLiteral("simulators clone --name NAME [--source UDID] "
                            "[--xcode XCODE | --config CONFIG] [--request-id UUID]"),
             QStringLiteral("Clone a simulator (--request-id makes a retry safe).")},
    };
    return all;
}

namespace {

// The fallback for an unknown command and the first line of help, so both always agree.
QString generalUsage()
{
    return QStringLiteral(
            "usage: quillstem [--json] [--no-launch] [--timeout SECONDS] COMMAND [ARGUMENTS]");
}

} // namespace

// Exact match only: "config show" gives "usage: quillstem config show [CONFIG]", while the group
// word "config" matches no key and gets the general line.
QString usageLine(const QString &command)
{
    for (const Entry &entry : entries()) {
        if (entry.command == command)
            return QStringLiteral("usage: quillstem ") + entry.synopsis;
    }
    return generalUsage();
}

bool isTopic(const QString &topic)
{
    // A topic matches a key equal to it or a key that starts with it followed by a space. "config"
    // matches "config list" and the other config entries, but "conf" matches nothing, because no
    // key starts with "conf ". An empty topic becomes " ", which no key starts with, so it is
    // never a topic.
    return std::any_of(entries().cbegin(), entries().cend(), [&](const Entry &entry) {
        return entry.command == topic || entry.command.startsWith(topic + QLatin1Char(' '));
    });
}

QString help()
{
    // The opening lines, each one QString in the list; the blank QStrings become the empty lines
    // between sections once joined.
    QStringList lines{
            generalUsage(),
            QString(),
            QStringLiteral(
                    "Drives the running Quillstem over its command socket "
                    "($QUILLSTEM_SOCKET_PATH, or quillstem.sock in its application folder)."),
            QString(),
            QStringLiteral("Commands:"),
    };
    // Two lines for each entry: the synopsis after "  quillstem ", then the summary indented six
    // spaces beneath it.
    for (const Entry &entry : entries()) {
        lines.append(QStringLiteral("  quillstem ") + entry.synopsis);
        lines.append(QStringLiteral("      ") + entry.summary);
    }
    // The numbers in these lines come from the constants through arg, so the help follows any
    // change to them. In the timeout line the two arg calls fill %1 and then %2, in that order.
    lines += {
            QString(),
            QStringLiteral("Options:"),
            QStringLiteral(
                    "  --json             print Quillstem's answer line exactly as received"),
            QStringLiteral("  --no-launch        do not start Quillstem when nothing answers"),
            QStringLiteral("  --timeout SECONDS  give up on an answer after SECONDS (default %1 s, "
                           "at most %2, for each request);")
                    .arg(CliInvocation::defaultRequestLimit.count())
                    .arg(CliInvocation::longestTimeout.count()),
            QStringLiteral("                     after 'operation wait': the longest wait for the "
                           "milestone; without it"),
            QStringLiteral("                     the wait has no end of its own and lasts as "
                           "long as the operation"),
            QStringLiteral("  --version          this tool's version"),
            QStringLiteral("  -h, --help         this help; 'quillstem help COMMAND' for one "
                           "command"),
            QString(),
            QStringLiteral("Milestones of 'operation wait --until': building, installing, "
                           "launching, running (reached"),
            QStringLiteral("once the operation is there or further), exited (its end, any "
                           "outcome; also 'ended')."),
            QString(),
            QStringLiteral("A CONFIG or an option's value given blank is a usage error: leave "
                           "it out to mean the default."),
            QString(),
            QStringLiteral("When nothing answers, quillstem starts the Quillstem beside it "
                           "(--no-launch skips that)."),
            QStringLiteral("One operation runs at a time in the whole of Quillstem. When another "
                           "runs, wait for it"),
            QStringLiteral("with 'quillstem operation wait UUID --until exited --timeout %1' "
                           "rather than stopping it.")
                    .arg(CliBusyText::waitLimit.count()),
            QString(),
            QStringLiteral("Exit status:"),
            QStringLiteral("  %1    success").arg(CliExitStatus::success),
            QStringLiteral("  %1    the command failed: Quillstem's error, or the operation "
                           "waited for failed or")
                    .arg(CliExitStatus::commandFailed),
            QStringLiteral("       ended short of the milestone, stopped say (its record is "
                           "printed then; under"),
            QStringLiteral("       --json that answer says \"ok\": true: read its outcome)"),
            QStringLiteral("  %1   usage error; nothing was sent").arg(CliExitStatus::usage),
            QStringLiteral(
                    "  %1   Quillstem is not running, cannot be reached or did not answer in "
                    "time")
                    .arg(CliExitStatus::unreachable),
            QStringLiteral("  %1   the answer could not be written to standard output (it says so "
                           "on standard error)")
                    .arg(CliExitStatus::outputFailed),
            QStringLiteral("  %1   Quillstem is busy with another operation")
                    .arg(CliExitStatus::busy),
            QStringLiteral("  %1   unreadable answer, unsupported protocol, or a socket of "
                           "another user")
                    .arg(CliExitStatus::protocol),
            QStringLiteral("  %1   command-line control is disabled (Settings > Agents)")
                    .arg(CliExitStatus::controlDisabled),
            QStringLiteral("  %1  'operation wait --timeout' ran out").arg(CliExitStatus::timedOut),
    };
    // Joined with line feeds and ended with one, so the caller can print the text as it is.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Uses the same match as isTopic, so "operation" gathers all four operation entries in table
// order. The summary is indented four spaces here, not six as in help.
QString helpFor(const QString &topic)
{
    QStringList lines;
    for (const Entry &entry : entries()) {
        if (entry.command == topic || entry.command.startsWith(topic + QLatin1Char(' '))) {
            lines.append(QStringLiteral("usage: quillstem ") + entry.synopsis);
            lines.append(QStringLiteral("    ") + entry.summary);
        }
    }
    // An empty topic or one that matches nothing falls back to the whole help rather than an
    // error, so "quillstem help" with an unknown word still prints something useful.
    if (topic.isEmpty() || lines.isEmpty())
        return help();
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace CliUsage
