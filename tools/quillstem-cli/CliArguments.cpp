/*
 * Turns the tool's command-line words into a CliInvocation: the chosen action (help, version or
 * wait where one applies), the tool's own flags, a request deadline, and a QuillstemCommandRequest
 * filled in field by field. parse makes two passes: the first takes the tool's own options from
 * anywhere before "--" and cuts off the launch arguments after it, and the second matches the
 * command name (one word, or a group and a subcommand) against the table from commands and hands
 * each remaining word to that command's option or positional appliers. Each applier is an Apply
 * closure that writes one request field through a member pointer and returns error text or
 * nothing. The first error ends parsing as a CliUsageError carrying that command's usage line.
 * Once the words run out, required positionals, required options and exclusive groups are checked,
 * in that order.
 */
#include "CliArguments.h"

#include "CliUsage.h"
#include "Models/ControlCharacters.h"
#include "Models/JsonTextForms.h"
#include "Models/RunnerOperationEnumerations.h"

#include <QDir>
#include <QSet>

#include <functional>

namespace {

using Request = QuillstemCommandRequest;
// Applies an option's value (or, for a flag, nothing) to the invocation; the error text on a
// value it cannot take.
using Apply = std::function<std::optional<QString>(CliInvocation &, const QString &)>;

// One "--name" a command accepts. The name is matched whole against the part of a word before any
// '='.
struct Option
{
    QString name;
    // When false the option is a flag: "--name=value" is refused, and apply receives an empty
    // string, which it ignores.
    bool takesValue = true;
    Apply apply;
};

// One row of the command table. Aggregate initialisation fills the fields in declaration order, so
// the rows in commands must list them in exactly this order.
struct Command
{
    QString name; // "config create"
    // Runs before any of the command's options or positionals are applied. Appliers may depend on
    // what it sets up, as the operation wait row does with invocation.wait.
    std::function<void(CliInvocation &)> prepare;
    QList<Option> options;
    QStringList positionals; // in order; those in brackets are optional
    // Paired by index with positionals: the Nth positional word goes to the Nth applier. A word
    // with no applier left is refused.
    QList<Apply> positionalApply;
    // Only when true may "--" appear after the command; the words after it become
    // request.launchArguments.
    bool takesLaunchArguments = false;
    // Options it cannot do without, each with how its usage line writes it ("--project PATH");
    // a blank value is refused as none.
    QList<std::pair<QString, QString>> requiredOptions = {};
    // Options that contradict each other: at most one of each group.
    QList<QStringList> exclusiveOptions = {};
};

std::optional<QString> noError()
{
    return std::nullopt;
}

// Any string not exactly 36 characters long is refused here, so a braced form such as "{…}" (38
// characters) never reaches Json::parseUuid.
std::optional<QUuid> uuidFrom(const QString &text)
{
    // Only the canonical 36-character form; braces or other spellings are a typo, not an id.
    if (text.size() != 36)
        return std::nullopt;
    return Json::parseUuid(text);
}

QString notAUuid(const QString &what, const QString &text)
{
    return QStringLiteral("%1 '%2' is not a UUID (8-4-4-4-12 hexadecimal digits)").arg(what, text);
}

// Refuses text that toLongLong cannot read, including values beyond qint64, and any value below
// minimum. For example, "0" with a minimum of 1 gives nothing.
std::optional<qint64> countFrom(const QString &text, qint64 minimum)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < minimum)
        return std::nullopt;
    return value;
}

// Stores the value as given. A repeated option overwrites the earlier value, so the last one wins.
Apply text(std::optional<QString> Request::*field)
{
    return [field](CliInvocation &invocation, const QString &value) {
        invocation.request.*field = value;
        return noError();
    };
}

// Resolves a relative value against workingFolder and normalises it. For example, "../App" in
// "/Users/x/src" becomes "/Users/x/App"; an absolute value is only cleaned.
Apply path(std::optional<QString> Request::*field, QString workingFolder)
{
    return [field, workingFolder](CliInvocation &invocation, const QString &value) {
        invocation.request.*field = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(value));
        return noError();
    };
}

// The same helper serves a flag pair such as --activate and --no-activate, each writing its own
// fixed value into one optional<bool>.
Apply flag(std::optional<bool> Request::*field, bool value = true)
{
    return [field, value](CliInvocation &invocation, const QString &) {
        invocation.request.*field = value;
        return noError();
    };
}

// Takes only what uuidFrom accepts. The error names the option or argument through what, such as
// "--operation".
Apply uuid(std::optional<QUuid> Request::*field, QString what)
{
    return [field, what](CliInvocation &invocation,
                         const QString &value) -> std::optional<QString> {
        const std::optional<QUuid> parsed = uuidFrom(value);
        if (!parsed)
            return notAUuid(what, value);
        invocation.request.*field = *parsed;
        return noError();
    };
}

// Shared by --tail and --limit (minimum 1) and --offset (minimum 0). For example, "--tail 0" gives
// "--tail needs a whole number of at least 1, not '0'".
Apply count(std::optional<qint64> Request::*field, QString what, qint64 minimum)
{
    return [field, what, minimum](CliInvocation &invocation,
                                  const QString &value) -> std::optional<QString> {
        const std::optional<qint64> parsed = countFrom(value, minimum);
        if (!parsed)
            return QStringLiteral("%1 needs a whole number of at least %2, not '%3'")
                    .arg(what)
                    .arg(minimum)
                    .arg(value);
        invocation.request.*field = *parsed;
        return noError();
    };
}

// prepare for a command that only needs its name set. Options and positionals fill in the rest.
std::function<void(CliInvocation &)> command(QuillstemCommandName name)
{
    return [name](CliInvocation &invocation) {
        invocation.request.command = name;
    };
}

// Sets the request's own id rather than a named optional field, so it cannot be built from uuid()
// and has its own closure.
Option requestID()
{
    return {QStringLiteral("--request-id"),
            true,
            [](CliInvocation &invocation, const QString &value) -> std::optional<QString> {
                const std::optional<QUuid> parsed = uuidFrom(value);
                if (!parsed)
                    return notAUuid(QStringLiteral("--request-id"), value);
                invocation.request.id = *parsed;
                return noError();
            }};
}

// "--timeout SECONDS", a whole number from 1 to the longest timeout, handed to `store`.
Option timeout(std::function<void(CliInvocation &, std::chrono::seconds)> store)
{
    return {QStringLiteral("--timeout"),
            true,
            [store = std::move(store)](CliInvocation &invocation,
                                       const QString &value) -> std::optional<QString> {
                const std::optional<qint64> seconds = countFrom(value, 1);
                // The upper bound is CliInvocation::longestTimeout. Both a non-number and a value
                // outside the range give the same message, which states the range.
                if (!seconds || *seconds > CliInvocation::longestTimeout.count())
                    return QStringLiteral("--timeout needs a whole number of seconds from 1 to "
                                          "%1, not '%2'")
                            .arg(CliInvocation::longestTimeout.count())
                            .arg(value);
                store(invocation, std::chrono::seconds(*seconds));
                return noError();
            }};
}

// One of the stage words, exactly as Quillstem writes them.
Apply stage(std::optional<QString> Request::*field)
{
    return [field](CliInvocation &invocation, const QString &value) -> std::optional<QString> {
        // The list is rebuilt from allRunnerOperationStages on each call. The match is exact and
        // case-sensitive against toWireText, so the error lists every accepted word.
        QStringList words;
        for (const RunnerOperationStage stage : allRunnerOperationStages())
            words.append(toWireText(stage));
        if (!words.contains(value))
            return QStringLiteral("--stage needs one of %1, not '%2'")
                    .arg(words.join(QStringLiteral(", ")), value);
        invocation.request.*field = value;
        return noError();
    };
}

Apply operationUuid(QString what)
{
    return uuid(&Request::operationID, std::move(what));
}

// Built on each parse because the path appliers capture workingFolder. Names of two words are
// matched after parse joins a group and its subcommand with one space.
QList<Command> commands(const QString &workingFolder)
{
    using Name = QuillstemCommandName;
    const Option xcode{QStringLiteral("--xcode"), true, text(&Request::xcodeReference)};
    const Option scheme{QStringLiteral("--scheme"), true, text(&Request::scheme)};
    const Option config{QStringLiteral("--config"), true, text(&Request::configurationReference)};
    // Quillstem takes the simulators of one Xcode: a configuration's, or the one named.
    const QList<QStringList> xcodeOrConfig{{QStringLiteral("--xcode"), QStringLiteral("--config")}};
    // run and build share a single wire command, start, and differ only in the requested
    // operation.
    const auto start = [](QuillstemRequestedOperation operation) {
        return [operation](CliInvocation &invocation) {
            invocation.request.command = Name::start;
            invocation.request.operation = operation;
        };
    };
    return {
            {QStringLiteral("ping"), command(Name::ping), {}, {}, {}},
            {QStringLiteral("doctor"), command(Name::doctor), {}, {}, {}},
            {QStringLiteral("discover"),
             command(Name::discover),
             {xcode, scheme},
             {QStringLiteral("PATH")},
             {path(&Request::projectPath, workingFolder)}},
            {QStringLiteral("config list"), command(Name::listConfigurations), {}, {}, {}},
            {QStringLiteral("config show"),
             command(Name::showConfiguration),
             {},
             {QStringLiteral("[CONFIG]")},
             {text(&Request::configurationReference)}},
            {QStringLiteral("config create"),
             command(Name::createConfiguration),
             {{QStringLiteral("--project"), true, path(&Request::projectPath, workingFolder)},
              {QStringLiteral("--name"), true, text(&Request::configurationName)},
              xcode,
              scheme,
              {QStringLiteral("--destination"), true, text(&Request::destinationReference)},
              {QStringLiteral("--build-configuration"), true, text(&Request::buildConfiguration)},
              {QStringLiteral("--inherit-launch-settings"),
               false,
               flag(&Request::inheritsSchemeLaunchSettings, true)},
              {QStringLiteral("--no-inherit-launch-settings"),
               false,
               flag(&Request::inheritsSchemeLaunchSettings, false)},
              {QStringLiteral("--allow-provisioning-updates"),
               false,
               flag(&Request::allowProvisioningUpdates)},
              {QStringLiteral("--activate"), false, flag(&Request::makeActive, true)},
              {QStringLiteral("--no-activate"), false, flag(&Request::makeActive, false)},
              {QStringLiteral("--env"),
               true,
               [](CliInvocation &invocation, const QString &value) -> std::optional<QString> {
                   // The split is at the first '=', so "A=b=c" sets A to "b=c" and "A=" sets A to
                   // an empty value. Only the name part is checked for control characters.
                   const qsizetype equals = value.indexOf(QLatin1Char('='));
                   if (equals < 0)
                       return QStringLiteral("--env needs KEY=VALUE, not '%1'").arg(value);
                   if (equals == 0)
                       return QStringLiteral("--env needs a name before '=', not '%1'").arg(value);
                   // The refusal shows the whole argument with ControlCharacters::escaped, so the
                   // offending characters are visible in the message.
                   if (ControlCharacters::contains(QStringView(value).first(equals)))
                       return QStringLiteral("--env needs a name without control characters, "
                                             "not '%1'")
                               .arg(ControlCharacters::escaped(value));
                   invocation.request.environment.insert(value.left(equals), value.mid(equals + 1));
                   return noError();
               }}},
             {},
             {},
             true,
             {{QStringLiteral("--project"), QStringLiteral("--project PATH")}},
             {{QStringLiteral("--inherit-launch-settings"),
               QStringLiteral("--no-inherit-launch-settings")},
              {QStringLiteral("--activate"), QStringLiteral("--no-activate")}}},
            {QStringLiteral("config activate"),
             command(Name::activateConfiguration),
             {},
             {QStringLiteral("CONFIG")},
             {text(&Request::configurationReference)}},
            {QStringLiteral("config delete"),
             command(Name::deleteConfiguration),
             {{QStringLiteral("--yes"), false, flag(&Request::confirmed)}},
             {QStringLiteral("CONFIG")},
             {text(&Request::configurationReference)},
             false,
             {{QStringLiteral("--yes"), QStringLiteral("--yes to confirm the deletion")}}},
            {QStringLiteral("run"),
             start(QuillstemRequestedOperation::run),
             {},
             {QStringLiteral("[CONFIG]")},
             {text(&Request::configurationReference)}},
            {QStringLiteral("build"),
             start(QuillstemRequestedOperation::build),
             {},
             {QStringLiteral("[CONFIG]")},
             {text(&Request::configurationReference)}},
            {QStringLiteral("stop"), command(Name::stop), {}, {}, {}},
            {QStringLiteral("status"),
             command(Name::status),
             {{QStringLiteral("--active"), false, flag(&Request::activeStatusOnly)}},
             {},
             {}},
            {QStringLiteral("logs"),
             command(Name::readLog),
             {{QStringLiteral("--operation"),
               true,
               uuid(&Request::logOperationID, QStringLiteral("--operation"))},
              {QStringLiteral("--errors"), false, flag(&Request::logErrorsOnly)},
              {QStringLiteral("--stage"), true, stage(&Request::logStage)},
              {QStringLiteral("--tail"),
               true,
               count(&Request::logTailLineCount, QStringLiteral("--tail"), 1)},
              {QStringLiteral("--summary"), false, flag(&Request::logSummaryOnly)},
              {QStringLiteral("--offset"),
               true,
               count(&Request::logOffset, QStringLiteral("--offset"), 0)},
              {QStringLiteral("--generation"),
               true,
               uuid(&Request::logGeneration, QStringLiteral("--generation"))}},
             {},
             {}},
            {QStringLiteral("operation list"),
             command(Name::listOperations),
             {{QStringLiteral("--limit"),
               true,
               count(&Request::operationLimit, QStringLiteral("--limit"), 1)}},
             {},
             {}},
            {QStringLiteral("operation show"),
             command(Name::showOperation),
             {},
             {QStringLiteral("UUID")},
             {operationUuid(QStringLiteral("operation"))}},
            {QStringLiteral("operation stop"),
             command(Name::stopOperation),
             {},
             {QStringLiteral("UUID")},
             {operationUuid(QStringLiteral("operation"))}},
            {QStringLiteral("operation diagnose"),
             command(Name::diagnoseOperation),
             {},
             {QStringLiteral("UUID")},
             {operationUuid(QStringLiteral("operation"))}},
            {QStringLiteral("operation wait"),
             [](CliInvocation &invocation) {
                 // Wait is a local action built on showOperation; the operation UUID is copied
                 // into wait at the end of parse.
                 invocation.action = CliInvocation::Action::wait;
                 invocation.request.command = Name::showOperation;
                 // Must exist before --until and --timeout are applied, because they write through
                 // invocation.wait. prepare runs first, so it does.
                 invocation.wait = CliOperationWait{};
             },
             {{QStringLiteral("--until"),
               true,
               [](CliInvocation &invocation, const QString &value) -> std::optional<QString> {
                   const std::optional<CliMilestone> milestone = CliMilestones::parse(value);
                   if (!milestone)
                       return QStringLiteral("--until needs one of %1, not '%2'")
                               .arg(CliMilestones::names().join(QStringLiteral(", ")), value);
                   invocation.wait->until = *milestone;
                   return noError();
               }},
              timeout([](CliInvocation &invocation, std::chrono::seconds seconds) {
                  // This closure catches --timeout after "operation wait" because the command's
                  // own options come before requestTimeout in parse's search, and find_if takes
                  // the first match.
                  invocation.wait->timeout = seconds;
              })},
             {QStringLiteral("UUID")},
             {operationUuid(QStringLiteral("operation"))},
             false,
             {{QStringLiteral("--until"),
               QStringLiteral("--until MILESTONE (%1)")
                       .arg(CliMilestones::names().join(QStringLiteral(", ")))}}},
            {QStringLiteral("simulators list"),
             command(Name::listSimulators),
             {xcode, config},
             {},
             {},
             false,
             {},
             xcodeOrConfig},
            {QStringLiteral("simulators create"),
             command(Name::createSimulator),
             {{QStringLiteral("--name"), true, text(&Request::simulatorName)},
              {QStringLiteral("--runtime"), true, text(&Request::simulatorRuntimeReference)},
              {QStringLiteral("--device-type"), true, text(&Request::simulatorDeviceTypeReference)},
              xcode,
              config,
              requestID()},
             {},
             {},
             false,
             {{QStringLiteral("--name"), QStringLiteral("--name NAME")}},
             xcodeOrConfig},
            {QStringLiteral("simulators clone"),
             command(Name::cloneSimulator),
             {{QStringLiteral("--source"), true, text(&Request::simulatorSourceIdentifier)},
              {QStringLiteral("--name"), true, text(&Request::simulatorName)},
              xcode,
              config,
              requestID()},
             {},
             {},
             false,
             {{QStringLiteral("--name"), QStringLiteral("--name NAME")}},
             xcodeOrConfig},
    };
}

// Words that need a second word to name a command; parse joins the two before looking them up.
const QStringList &groups()
{
    static const QStringList all{
            QStringLiteral("config"), QStringLiteral("operation"), QStringLiteral("simulators")};
    return all;
}

// With no command, CliUsage::usageLine gets an empty name; that is the case for errors found
// before a command is known.
std::unexpected<CliUsageError> refuse(const QString &message, const QString &command = {})
{
    return std::unexpected(CliUsageError{message, CliUsage::usageLine(command)});
}

// The deadline of each request. Written before the command it is the tool's own option; after
// it, a command with a --timeout of its own (operation wait) takes it instead.
Option requestTimeout()
{
    return timeout([](CliInvocation &invocation, std::chrono::seconds seconds) {
        invocation.requestLimit = seconds;
    });
}

// What a blank option value is told: a required option still needs a value, any other is given
// one or left out.
QString blankOption(const Command &command, const QString &option)
{
    // Example: "config create --project ''" gives "'config create' needs --project PATH". A blank
    // --name on "config create" is not required there, so it gets the generic message instead.
    for (const auto &[required, written] : command.requiredOptions) {
        if (required == option)
            return QStringLiteral("'%1' needs %2").arg(command.name, written);
    }
    return QStringLiteral("%1 is given but blank; give it a value, or leave it out").arg(option);
}

// The service's own texts say "simulator list" and "simulator create"; both spellings work.
QString groupName(const QString &word)
{
    return word == QLatin1String("simulator") ? QStringLiteral("simulators") : word;
}

} // namespace

namespace CliArguments {

// Returns the first problem found; nothing is partly applied to a returned error.
std::expected<CliInvocation, CliUsageError> parse(const QStringList &arguments,
                                                  const QString &workingFolder)
{
    CliInvocation invocation;
    // A placeholder request. Every matched command's prepare replaces its command, and help and
    // version return it untouched.
    invocation.request = QuillstemCommandRequest::forCommand(QuillstemCommandName::ping);

    // The tool's own options may stand anywhere before "--".
    QStringList words;
    QStringList launchArguments;
    bool help = false;
    bool version = false;
    // Flags such as --json and --help are caught even after the command, so "config create --help"
    // still means help.
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        // "--" is kept in words as a marker, so the second pass knows launch arguments were given.
        // The break makes it always the last word.
        if (argument == QLatin1String("--")) {
            launchArguments = arguments.mid(index + 1);
            words.append(argument);
            break;
        }
        if (argument == QLatin1String("--json")) {
            invocation.json = true;
        } else if (argument == QLatin1String("--no-launch")) {
            invocation.launchesApplication = false;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
        } else if (argument == QLatin1String("--version")) {
            version = true;
        } else if (words.isEmpty()
                   && (argument == QLatin1String("--timeout")
                       || argument.startsWith(QLatin1String("--timeout=")))) {
            // For the "--timeout N" form, equals is -1 and value briefly holds the whole argument
            // until the next argument replaces it. The next argument is refused if it is "--", so
            // a launch separator is never taken as a value.
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            QString value = argument.mid(equals + 1);
            if (equals < 0) {
                if (index + 1 >= arguments.size() || arguments.at(index + 1) == QLatin1String("--"))
                    return refuse(QStringLiteral("--timeout needs a value"));
                value = arguments.at(++index);
            }
            if (const std::optional<QString> error = requestTimeout().apply(invocation, value))
                return refuse(*error);
        } else {
            words.append(argument);
        }
    }
    // --version outranks everything else that was parsed, including --help and an unknown command.
    // A bad tool --timeout has already been refused by this point.
    if (version) {
        invocation.action = CliInvocation::Action::version;
        return invocation;
    }
    // Only the group position is respelled: "simulator" becomes "simulators" either as the first
    // word or right after "help".
    if (words.size() > 1 && words.first() == QLatin1String("help"))
        words[1] = groupName(words.at(1));
    else if (!words.isEmpty())
        words[0] = groupName(words.at(0));

    // The help topic is the rest of the words joined by spaces, for example "config create". An
    // empty topic is general help, and an unknown one is refused.
    if (words.value(0) == QLatin1String("help")) {
        invocation.action = CliInvocation::Action::help;
        invocation.helpTopic = words.mid(1).join(QLatin1Char(' '));
        if (!invocation.helpTopic.isEmpty() && !CliUsage::isTopic(invocation.helpTopic))
            return refuse(QStringLiteral("no help for '%1'; run 'quillstem --help' for the list")
                                  .arg(invocation.helpTopic));
        return invocation;
    }
    // Words holding only "--" still count as no command.
    if (words.isEmpty() || words.first() == QLatin1String("--")) {
        if (help) {
            invocation.action = CliInvocation::Action::help;
            return invocation;
        }
        return refuse(QStringLiteral("a command is missing; run 'quillstem --help' for the list"));
    }

    QString name = words.takeFirst();
    if (groups().contains(name)) {
        // A missing subcommand, or an option in its place, means the group was named alone. With
        // --help that is help for the group.
        if (words.isEmpty() || words.first().startsWith(QLatin1Char('-'))) {
            if (help) {
                invocation.action = CliInvocation::Action::help;
                invocation.helpTopic = name;
                return invocation;
            }
            return refuse(
                    QStringLiteral("'%1' needs a subcommand; run 'quillstem help %1'").arg(name));
        }
        name += QLatin1Char(' ') + words.takeFirst();
    }
    // The name is known only now, so errors from here on carry its usage line.
    const QList<Command> table = commands(workingFolder);
    const auto found = std::find_if(
            table.cbegin(), table.cend(), [&](const Command &entry) { return entry.name == name; });
    if (found == table.cend())
        return refuse(QStringLiteral("unknown command '%1'; run 'quillstem --help' for the list")
                              .arg(name));
    const Command &command = *found;
    // Help for a known command is decided before prepare runs, so no request is built for it.
    if (help) {
        invocation.action = CliInvocation::Action::help;
        invocation.helpTopic = name;
        return invocation;
    }
    command.prepare(invocation);

    // positional counts the words accepted so far. given records which option names appeared, for
    // the checks after the loop.
    qsizetype positional = 0;
    QSet<QString> given;
    for (qsizetype index = 0; index < words.size(); ++index) {
        const QString word = words.at(index);
        // Launch arguments come from the first pass; this branch only decides whether the command
        // accepts them.
        if (word == QLatin1String("--")) {
            if (!command.takesLaunchArguments)
                return refuse(QStringLiteral("'%1' takes no launch arguments after --").arg(name),
                              name);
            invocation.request.launchArguments = launchArguments;
            break;
        }
        if (word.startsWith(QLatin1String("--"))) {
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            const QString optionName = equals < 0 ? word : word.left(equals);
            // requestTimeout is appended after the command's own options, so a command's own
            // --timeout is found first and the tool's deadline serves every other command.
            const QList<Option> options = command.options + QList<Option>{requestTimeout()};
            const auto option
                    = std::find_if(options.cbegin(), options.cend(), [&](const Option &candidate) {
                          return candidate.name == optionName;
                      });
            if (option == options.cend())
                return refuse(QStringLiteral("'%1' has no option %2").arg(name, optionName), name);
            QString value;
            // A value comes from "=value" or from the next word, unless that word is "--". A word
            // starting with "--" is still taken as a value, so "--name --yes" sets the name to
            // "--yes".
            if (option->takesValue) {
                if (equals >= 0) {
                    value = word.mid(equals + 1);
                } else if (index + 1 < words.size() && words.at(index + 1) != QLatin1String("--")) {
                    value = words.at(++index);
                } else {
                    return refuse(QStringLiteral("%1 needs a value").arg(optionName), name);
                }
            } else if (equals >= 0) {
                return refuse(QStringLiteral("%1 takes no value").arg(optionName), name);
            }
            // Quillstem reads a blank value as "the default"; from a command line it is far more
            // often a variable that came out empty, and the default (the user's active
            // configuration, say) is then what nobody meant.
            if (option->takesValue && value.trimmed().isEmpty())
                return refuse(blankOption(command, optionName), name);
            // An option given twice is applied twice. Text fields keep the last value, while --env
            // adds each pair.
            if (const std::optional<QString> error = option->apply(invocation, value))
                return refuse(*error, name);
            given.insert(optionName);
            continue;
        }
        // Only words starting with "--" are options. Any other word, a single-dash one included,
        // is a positional.
        if (positional >= command.positionalApply.size())
            return refuse(QStringLiteral("'%1' takes no argument '%2'").arg(name, word), name);
        // A blank value names nothing; where leaving it out means the active configuration, a
        // blank one is refused rather than taken for that.
        if (word.trimmed().isEmpty()) {
            // Example: "config show ''" gives "'config show' is given a blank CONFIG; name one, or
            // leave it out", with the brackets stripped. A blank required UUID gives "needs UUID".
            const QString &expected = command.positionals.at(positional);
            if (!expected.startsWith(QLatin1Char('[')))
                return refuse(QStringLiteral("'%1' needs %2").arg(name, expected), name);
            return refuse(QStringLiteral("'%1' is given a blank %2; name one, or leave it out")
                                  .arg(name, expected.mid(1, expected.size() - 2)),
                          name);
        }
        if (const std::optional<QString> error
            = command.positionalApply.at(positional)(invocation, word))
            return refuse(*error, name);
        ++positional;
    }
    // Bracketed positionals may be left out, but an unbracketed one after the last given word
    // stops the parse.
    for (qsizetype index = positional; index < command.positionals.size(); ++index) {
        const QString &missing = command.positionals.at(index);
        if (!missing.startsWith(QLatin1Char('[')))
            return refuse(QStringLiteral("'%1' needs %2").arg(name, missing), name);
    }
    // Only presence is checked here, because blank values were already refused when they were
    // applied.
    for (const auto &[option, written] : command.requiredOptions) {
        if (!given.contains(option))
            return refuse(QStringLiteral("'%1' needs %2").arg(name, written), name);
    }
    // Only the first two given options of a group are named in the message; every group in the
    // table has two members.
    for (const QStringList &group : command.exclusiveOptions) {
        QStringList both;
        for (const QString &option : group) {
            if (given.contains(option))
                both.append(option);
        }
        if (both.size() > 1)
            return refuse(QStringLiteral("'%1' takes %2 or %3, not both")
                                  .arg(name, both.at(0), both.at(1)),
                          name);
    }
    // operation wait's UUID positional is unbracketed, so the loop above has ensured that
    // operationID is set before it is dereferenced.
    if (invocation.wait)
        invocation.wait->operationID = *invocation.request.operationID;
    return invocation;
}

} // namespace CliArguments
