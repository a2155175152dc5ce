/*
 * Renders Quillstem's answers as plain text for a terminal. success chooses a formatter by the
 * request's command and uses the matching response field. When that field is absent, or the
 * command has no text of its own, it falls back to the response's message or "Done.". failure
 * prints a failure answer's message, code and suggestions. headline is shared by the operation
 * list, the operation detail view and the polling line, so all three describe an operation in the
 * same words. Multi-line results are joined with line feeds and end without one.
 */
#include "CliPrinter.h"

#include "Models/ControlCharacters.h"
#include "Models/JsonTextForms.h"

#include <QStringList>

namespace {

// A failure's message can hold the tool's whole output; a headline takes its first line.
QString firstLine(const QString &text)
{
    // Section 0 to 0 is everything before the first line feed. A text without one comes back
    // whole, and an empty text stays empty.
    return text.section(QLatin1Char('\n'), 0, 0);
}

QString id(const QUuid &uuid)
{
    // Every id printed here uses the same spelling as the JSON forms, so ids in text and JSON
    // output read alike.
    return Json::formatUuid(uuid);
}

QString time(const QDateTime &moment)
{
    // Converted to UTC before formatting, so the printed time carries a trailing Z and does not
    // depend on the machine's time zone.
    return moment.toUTC().toString(Qt::ISODate);
}

QString configurationText(const QuillstemCommandConfiguration &configuration)
{
    // The first line is the bare name, marked when active. The detail lines below it are indented
    // two spaces, with their labels padded so the values start in one column.
    QStringList lines{
            configuration.name + (configuration.isActive ? QStringLiteral(" (active)") : QString()),
            QStringLiteral("  id:                  ") + id(configuration.id),
            QStringLiteral("  project:             ") + configuration.projectPath
                    + QStringLiteral(" (") + configuration.containerKind + QLatin1Char(')'),
            QStringLiteral("  scheme:              ") + configuration.scheme,
            QStringLiteral("  build configuration: ") + configuration.buildConfiguration,
            QStringLiteral("  destination:         ") + configuration.destinationName
                    + QStringLiteral(" [") + configuration.destinationPlatform
                    + QStringLiteral("] ") + configuration.destinationID,
            QStringLiteral("  xcode:               ") + configuration.xcodeName
                    + QStringLiteral(" (") + configuration.xcodePath + QLatin1Char(')'),
    };
    // Arguments and values may hold line breaks; spelled out, each stays on its line.
    QStringList arguments;
    for (const QString &argument : configuration.launchArguments)
        arguments.append(ControlCharacters::escaped(argument));
    // The launch-arguments line appears only when there is at least one argument. Each environment
    // entry gets a line of its own, in the order the container iterates them.
    if (!arguments.isEmpty())
        lines.append(QStringLiteral("  launch arguments:    ") + arguments.join(QLatin1Char(' ')));
    for (auto it = configuration.environment.cbegin(); it != configuration.environment.cend(); ++it)
        lines.append(QStringLiteral("  environment:         ")
                     + ControlCharacters::escaped(it.key()) + QLatin1Char('=')
                     + ControlCharacters::escaped(it.value()));
    // Each of the two flags adds a line only when set; a false flag prints nothing.
    if (configuration.inheritsSchemeLaunchSettings)
        lines.append(QStringLiteral("  inherits the scheme's launch settings"));
    if (configuration.allowProvisioningUpdates)
        lines.append(QStringLiteral("  allows provisioning updates"));
    return lines.join(QLatin1Char('\n'));
}

QString configurationRow(const QuillstemCommandConfiguration &configuration)
{
    // One row per configuration in the list. A leading "* " marks the active one, and two spaces
    // keep the others aligned, e.g. "* Sample  App → iPhone  <id>".
    return (configuration.isActive ? QStringLiteral("* ") : QStringLiteral("  "))
            + configuration.name + QStringLiteral("  ") + configuration.scheme
            + QStringLiteral(" → ") + configuration.destinationName + QStringLiteral("  ")
            + id(configuration.id);
}

QString simulatorRow(const QuillstemCommandSimulator &simulator)
{
    QString row = simulator.udid + QStringLiteral("  ") + simulator.name + QStringLiteral("  ")
            + simulator.runtimeName;
    // The state is added only when known, and only an explicit false marks the row unavailable.
    if (simulator.state)
        row += QStringLiteral("  ") + *simulator.state;
    if (simulator.isAvailable == false)
        row += QStringLiteral("  (unavailable)");
    return row;
}

QString discoveryText(const QuillstemCommandDiscovery &discovery)
{
    // Every section heading prints even when its list is empty, so a heading with nothing under it
    // shows that nothing was found. Schemes and build configurations each fit on one
    // comma-separated line.
    QStringList lines{QStringLiteral("Xcode:")};
    for (const QuillstemCommandXcode &xcode : discovery.xcodes)
        lines.append((xcode.isCurrent ? QStringLiteral("* ") : QStringLiteral("  ")) + xcode.name
                     + QStringLiteral("  ") + xcode.appPath);
    lines.append(QStringLiteral("Projects:"));
    for (const QuillstemCommandContainer &container : discovery.containers)
        lines.append(QStringLiteral("  ") + container.path + QStringLiteral(" (") + container.kind
                     + QLatin1Char(')'));
    lines.append(QStringLiteral("Schemes: ") + discovery.schemes.join(QStringLiteral(", ")));
    lines.append(QStringLiteral("Build configurations: ")
                 + discovery.buildConfigurations.join(QStringLiteral(", ")));
    lines.append(QStringLiteral("Destinations:"));
    for (const QuillstemCommandDestination &destination : discovery.destinations)
        lines.append(QStringLiteral("  ") + destination.name + QStringLiteral(" [")
                     + destination.platform + QStringLiteral("] ") + destination.identifier);
    return lines.join(QLatin1Char('\n'));
}

QString catalogText(const QuillstemCommandSimulatorCatalog &catalog)
{
    // The heading names the Xcode the catalog belongs to. Devices reuse simulatorRow, indented two
    // spaces, as runtimes and device types are.
    QStringList lines{QStringLiteral("Simulators (") + catalog.xcode.name + QStringLiteral("):")};
    for (const QuillstemCommandSimulator &simulator : catalog.devices)
        lines.append(QStringLiteral("  ") + simulatorRow(simulator));
    lines.append(QStringLiteral("Runtimes:"));
    for (const QuillstemCommandSimulatorRuntime &runtime : catalog.runtimes)
        lines.append(QStringLiteral("  ") + runtime.identifier + QStringLiteral("  ") + runtime.name
                     + (runtime.isAvailable ? QString() : QStringLiteral("  (unavailable)")));
    lines.append(QStringLiteral("Device types:"));
    for (const QuillstemCommandSimulatorDeviceType &type : catalog.deviceTypes)
        lines.append(QStringLiteral("  ") + type.identifier + QStringLiteral("  ") + type.name);
    return lines.join(QLatin1Char('\n'));
}

QString simulatorResultText(const QuillstemCommandSimulatorResult &result)
{
    // Any mutation other than clone is reported as a creation.
    const bool cloned = result.mutation == QuillstemCommandSimulatorMutation::clone;
    QString line = (cloned ? QStringLiteral("Cloned ") : QStringLiteral("Created "))
            + result.simulator.name + QStringLiteral(" (") + result.simulator.udid
            + QStringLiteral(") on ") + result.simulator.runtimeName;
    // The source UDID is appended only when the result carries one, before the closing full stop.
    if (result.sourceUDID)
        line += QStringLiteral(" from ") + *result.sourceUDID;
    line += QLatin1Char('.');
    if (result.idempotentReplay)
        line += QStringLiteral(" (the answer of the earlier request with this id)");
    return line;
}

QString doctorText(const QuillstemCommandDoctor &doctor)
{
    // Checks are grouped by scanning the list once per status, which keeps the server's order
    // within each group. A check whose status is none of these three is not printed.
    QStringList lines{QStringLiteral("Overall: ") + toWireText(doctor.overallStatus),
                      QStringLiteral("Socket: ") + doctor.socketPath};
    // Failures first, then warnings: what needs doing before what is fine.
    for (const auto status : {QuillstemCommandDoctorCheckStatus::failed,
                              QuillstemCommandDoctorCheckStatus::warning,
                              QuillstemCommandDoctorCheckStatus::passed}) {
        for (const QuillstemCommandDoctorCheck &check : doctor.checks) {
            if (check.status == status)
                lines.append(QStringLiteral("  ") + toWireText(check.status).leftJustified(8)
                             + check.name + QStringLiteral(": ") + check.message);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString diagnosisText(const QuillstemCommandDiagnosis &diagnosis)
{
    // The summary always comes first. A termination status is shown only together with a failed
    // stage, e.g. "Failed stage: build (status 65)".
    QStringList lines{diagnosis.summary};
    if (diagnosis.failedStage) {
        QString line = QStringLiteral("Failed stage: ") + *diagnosis.failedStage;
        if (diagnosis.terminationStatus)
            line += QStringLiteral(" (status %1)").arg(*diagnosis.terminationStatus);
        lines.append(line);
    }
    if (diagnosis.likelyCause)
        lines.append(QStringLiteral("Likely cause: ") + *diagnosis.likelyCause);
    for (const QString &suggestion : diagnosis.suggestions)
        lines.append(QStringLiteral("Next: ") + suggestion);
    return lines.join(QLatin1Char('\n'));
}

QString statusText(const QuillstemCommandStatus &status)
{
    // Only the first line of the message follows the activity. The active operation, app process,
    // selection and last completion each add a line only when present.
    QStringList lines{status.activity + QStringLiteral(": ") + firstLine(status.message)};
    if (status.activeOperation)
        lines.append(QStringLiteral("Operation: ") + id(status.activeOperation->id)
                     + QLatin1Char(' ') + toWireText(status.activeOperation->kind)
                     + QStringLiteral(" of ") + status.activeOperation->configurationName);
    if (status.launchedProcessIdentifier)
        lines.append(QStringLiteral("App process: %1").arg(*status.launchedProcessIdentifier));
    if (status.selectedConfiguration)
        lines.append(QStringLiteral("Selected: ") + status.selectedConfiguration->name);
    // The last completion fits on one line: kind, configuration, outcome, the first line of its
    // message, and then its id in parentheses.
    if (status.lastCompletion)
        lines.append(QStringLiteral("Last: ") + toWireText(status.lastCompletion->operation.kind)
                     + QStringLiteral(" of ") + status.lastCompletion->operation.configurationName
                     + QLatin1Char(' ') + toWireText(status.lastCompletion->outcome)
                     + QStringLiteral(" — ") + firstLine(status.lastCompletion->message)
                     + QStringLiteral(" (") + id(status.lastCompletion->operation.id)
                     + QLatin1Char(')'));
    return lines.join(QLatin1Char('\n'));
}

QString logText(const QuillstemCommandLogChunk &log)
{
    // With a summary, only the counts and the stage names are printed, and any text is left out.
    if (log.summary) {
        return QStringLiteral("%1 lines, %2 bytes, %3 errors, %4 warnings; stages: %5")
                .arg(log.summary->lineCount)
                .arg(log.summary->byteCount)
                .arg(log.summary->errorCount)
                .arg(log.summary->warningCount)
                .arg(log.summary->stages.join(QStringLiteral(", ")));
    }
    // Printed, a text gets a line feed at its end unless it has one: one is taken off only where
    // another remains, and the text, which can be a whole log, is not copied otherwise.
    if (log.text.endsWith(QLatin1String("\n\n")))
        return log.text.chopped(1);
    return log.text;
}

} // namespace

namespace CliPrinter {

QString headline(const QuillstemCommandOperationRecord &record)
{
    // The name comes from the full configuration when the record has one, and otherwise from the
    // name stored on the operation. Once an outcome exists it replaces the state, e.g. "<kind> of
    // Sample: failed — <first line of message>".
    const QString name = record.configuration ? record.configuration->name
                                              : record.operation.configurationName;
    QString line = toWireText(record.operation.kind) + QStringLiteral(" of ") + name
            + QStringLiteral(": ") + (record.outcome ? toWireText(*record.outcome) : record.state);
    if (!record.message.isEmpty())
        line += QStringLiteral(" — ") + firstLine(record.message);
    return line;
}

QString operation(const QuillstemCommandOperationRecord &record)
{
    // The detail view opens with the same headline as the list, then the id and the UTC start
    // time.
    QStringList lines{headline(record),
                      QStringLiteral("Operation: ") + id(record.operation.id)
                              + QStringLiteral(", started ") + time(record.operation.startedAt)};
    for (const QuillstemCommandStageResult &stage : record.stages) {
        // Stage names are padded to ten characters so the outcomes line up. A duration prints with
        // one decimal, so 12.34 becomes " (12.3 s)". An empty stage message adds nothing.
        QString line = QStringLiteral("  ") + stage.stage.leftJustified(10) + stage.outcome;
        if (stage.duration)
            line += QStringLiteral(" (%1 s)").arg(*stage.duration, 0, 'f', 1);
        if (stage.message && !stage.message->isEmpty())
            line += QStringLiteral(" — ") + firstLine(*stage.message);
        lines.append(line);
    }
    if (record.processIdentifier)
        lines.append(QStringLiteral("App process: %1").arg(*record.processIdentifier));
    return lines.join(QLatin1Char('\n'));
}

QString progress(const QuillstemCommandOperationRecord &record, qint64 elapsedSeconds)
{
    QString stage;
    // The last stage whose outcome is "running" is shown in brackets, e.g. "<headline> [build], 42
    // s". With no such stage, the brackets are left out.
    for (const QuillstemCommandStageResult &result : record.stages) {
        if (result.outcome == QLatin1String("running"))
            stage = result.stage;
    }
    return headline(record)
            + (stage.isEmpty() ? QString() : QStringLiteral(" [") + stage + QLatin1Char(']'))
            + QStringLiteral(", %1 s").arg(elapsedSeconds);
}

QString success(const QuillstemCommandRequest &request, const QuillstemCommandResponse &response)
{
    using Name = QuillstemCommandName;
    // Each case returns its formatted text only when the response carries the field it needs.
    // Otherwise it breaks out to the fallback after the switch.
    switch (request.command) {
    case Name::ping:
        if (response.app)
            return QStringLiteral("%1 %2 (%3), pid %4%5")
                    .arg(response.app->name, response.app->version, response.app->build)
                    .arg(response.app->processIdentifier)
                    .arg(response.app->appPath ? QStringLiteral(", ") + *response.app->appPath
                                               : QString());
        break;
    case Name::listConfigurations: {
        QStringList rows;
        for (const QuillstemCommandConfiguration &configuration :
             response.configurations.value_or(QList<QuillstemCommandConfiguration>()))
            rows.append(configurationRow(configuration));
        // An absent list and an empty list both print the hint to create a configuration.
        if (rows.isEmpty())
            return QStringLiteral("No saved configurations. Create one with 'quillstem config "
                                  "create'.");
        return rows.join(QLatin1Char('\n'));
    }
    case Name::showConfiguration:
    case Name::activateConfiguration:
    case Name::createConfiguration:
    case Name::deleteConfiguration:
        if (response.configuration) {
            const QString text = configurationText(*response.configuration);
            // A message from Quillstem, when there is one, goes on its own line above the
            // configuration.
            return response.message ? *response.message + QLatin1Char('\n') + text : text;
        }
        break;
    case Name::listSimulators:
        if (response.simulatorCatalog)
            return catalogText(*response.simulatorCatalog);
        break;
    case Name::createSimulator:
    case Name::cloneSimulator:
        if (response.simulatorResult)
            return simulatorResultText(*response.simulatorResult);
        break;
    case Name::discover:
        if (response.discovery)
            return discoveryText(*response.discovery);
        break;
    case Name::start:
        if (response.operationID) {
            const QString uuid = id(*response.operationID);
            // Both %2 placeholders take the id. The suggested milestone is "exited" for a build
            // and "running" for any other operation. Without a requested operation, the kind is
            // left empty.
            return QStringLiteral("Started %1 %2.\nFollow it with 'quillstem operation wait %2 "
                                  "--until %3'.")
                    .arg(request.operation ? toWireText(*request.operation) : QString(),
                         uuid,
                         request.operation == QuillstemRequestedOperation::build
                                 ? QStringLiteral("exited")
                                 : QStringLiteral("running"));
        }
        break;
    case Name::status:
        if (response.status)
            return statusText(*response.status);
        break;
    case Name::readLog:
        if (response.log)
            return logText(*response.log);
        break;
    case Name::listOperations: {
        QStringList rows;
        for (const QuillstemCommandOperationRecord &record :
             response.operations.value_or(QList<QuillstemCommandOperationRecord>()))
            rows.append(id(record.operation.id) + QStringLiteral("  ") + headline(record));
        return rows.isEmpty() ? QStringLiteral("No operations yet.") : rows.join(QLatin1Char('\n'));
    }
    case Name::showOperation:
        if (response.operationRecord)
            return operation(*response.operationRecord);
        break;
    case Name::doctor:
        if (response.doctor)
            return doctorText(*response.doctor);
        break;
    case Name::diagnoseOperation:
        if (response.diagnosis)
            return diagnosisText(*response.diagnosis);
        break;
    case Name::stop:
    case Name::stopOperation:
        // Stopping has no text of its own; only the message or "Done." below prints for it.
        break;
    }
    // Reached by every case that broke out, including one whose response lacked the field it
    // formats.
    return response.message.value_or(QStringLiteral("Done."));
}

QString failure(const QuillstemCommandFailure &failure)
{
    // Unlike a headline, the full message is printed, followed by the failure code in parentheses
    // and then each suggestion indented two spaces.
    QStringList lines{QStringLiteral("quillstem: ") + failure.message + QStringLiteral(" (")
                      + failure.code + QLatin1Char(')')};
    for (const QString &suggestion : failure.suggestions)
        lines.append(QStringLiteral("  ") + suggestion);
    return lines.join(QLatin1Char('\n'));
}

} // namespace CliPrinter
