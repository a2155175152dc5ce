/*
 * Maps the runner's model types to the command protocol's wire records: configurations, Xcode
 * installations, containers, destinations, operations, completions and history records.
 * Enumerations become wire words through toWireText or protocol cases through small switches in
 * the anonymous namespace. operationRecord composes operation() and stageResult(), and both
 * completion overloads build on operation(). The stage duration is derived from the two stage
 * timestamps.
 */
#include "CommandRecords.h"

#include "Models/LineBreaks.h"
#include "Models/PathText.h"

namespace {

QuillstemRequestedOperation requestedOperation(RunnerWorkflowKind kind)
{
    // Every workflow kind other than build is reported as run.
    return kind == RunnerWorkflowKind::build ? QuillstemRequestedOperation::build : QuillstemRequestedOperation::run;
}

QuillstemCommandOutcome commandOutcome(RunnerOperationOutcome outcome)
{
    // The failed case falls through to the return after the switch, and so does a value outside
    // the named cases.
    switch (outcome) {
    case RunnerOperationOutcome::succeeded:
        return QuillstemCommandOutcome::succeeded;
    case RunnerOperationOutcome::stopped:
        return QuillstemCommandOutcome::stopped;
    case RunnerOperationOutcome::failed:
        break;
    }
    return QuillstemCommandOutcome::failed;
}

QuillstemCommandStageResult stageResult(const RunnerOperationStageResult &result)
{
    QuillstemCommandStageResult stage;
    stage.stage = toWireText(result.stage);
    stage.outcome = toWireText(result.outcome);
    stage.startedAt = result.startedAt;
    stage.completedAt = result.completedAt;
    // With the fraction of a second the history holds for records of this launch.
    if (result.startedAt && result.completedAt)
        stage.duration = double(result.startedAt->msecsTo(*result.completedAt)) / 1000.0;
    stage.message = result.message;
    stage.terminationStatus = result.terminationStatus;
    return stage;
}

} // namespace

namespace CommandRecords {

QuillstemCommandConfiguration configuration(const RunnerConfiguration &configuration,
                                            const std::optional<QUuid> &activeConfigurationID)
{
    QuillstemCommandConfiguration record;
    record.id = configuration.id;
    record.name = configuration.name;
    // This compares an optional with a UUID. With no active id it is false, so the record reads as
    // inactive.
    record.isActive = activeConfigurationID == configuration.id;
    record.xcodeName = configuration.xcode.displayName();
    record.xcodePath = configuration.xcode.appPath;
    record.projectPath = configuration.container.path;
    // The container kind goes out as its wire word, not as the enumeration.
    record.containerKind = toWireText(configuration.container.kind);
    record.scheme = configuration.scheme;
    record.destinationID = configuration.destination.identifier;
    record.destinationName = configuration.destination.name;
    record.destinationPlatform = configuration.destination.platform;
    record.buildConfiguration = configuration.buildConfiguration;
    record.inheritsSchemeLaunchSettings = configuration.inheritsSchemeLaunchSettings;
    record.launchArguments = configuration.additionalLaunchArguments;
    record.environment = configuration.environmentOverrides;
    record.allowProvisioningUpdates = configuration.allowProvisioningUpdates;
    return record;
}

QuillstemCommandXcode xcode(const XcodeInstallation &installation)
{
    // The fields are positional and must follow the record's member order.
    return QuillstemCommandXcode{installation.displayName(), installation.appPath, installation.developerDirectory,
                                 installation.version,       installation.buildVersion, installation.isCurrent};
}

QuillstemCommandContainer container(const ProjectContainer &container)
{
    // The name is worked out from the path by PathText::lastPathComponent instead of being stored.
    return QuillstemCommandContainer{PathText::lastPathComponent(container.path).toString(), container.path,
                                     toWireText(container.kind)};
}

QuillstemCommandDestination destination(const RunDestination &destination)
{
    // destination.id() and destination.identifier fill separate fields; the first comes from a
    // call.
    return QuillstemCommandDestination{destination.id(),      destination.identifier,      destination.name,
                                       destination.platform, destination.operatingSystem, destination.architecture};
}

QuillstemCommandOperation operation(const RunnerOperation &operation)
{
    return QuillstemCommandOperation{operation.id,
                                     requestedOperation(operation.kind),
                                     operation.configurationID,
                                     operation.configurationName,
                                     operation.startedAt,
                                     operation.trustConfirmationBypassed};
}

QuillstemCommandCompletion completion(const RunnerOperationCompletion &completion)
{
    // The outcome is mapped through commandOutcome, and the message is copied whole, with no cut
    // to one line.
    return QuillstemCommandCompletion{operation(completion.operation), commandOutcome(completion.outcome),
                                      completion.message, completion.completedAt};
}

std::optional<QuillstemCommandCompletion> completion(const RunnerOperationRecord &record)
{
    // Without an outcome or a completion date, there is no completion. A blank-only message is
    // kept as it is; otherwise only its first non-empty line is used, so "\nerror: x\nmore" gives
    // "error: x".
    if (!record.outcome || !record.completedAt)
        return std::nullopt;
    const QStringList lines = LineBreaks::nonEmptyLines(record.message);
    return QuillstemCommandCompletion{operation(record.operation), commandOutcome(*record.outcome),
                                      lines.isEmpty() ? record.message : lines.first(), *record.completedAt};
}

QuillstemCommandOperationRecord operationRecord(const RunnerOperationRecord &record,
                                                std::optional<QuillstemCommandLogSummary> logSummary)
{
    QuillstemCommandOperationRecord result;
    result.operation = operation(record.operation);
    // The configuration fields come from the snapshot stored in the record, with no lookup in the
    // configuration store.
    const RunnerOperationConfigurationSnapshot &snapshot = record.configuration;
    result.configuration = QuillstemCommandOperationConfiguration{snapshot.id,
                                                                  snapshot.name,
                                                                  snapshot.xcodeName,
                                                                  snapshot.xcodePath,
                                                                  snapshot.projectPath,
                                                                  snapshot.containerKind,
                                                                  snapshot.scheme,
                                                                  snapshot.destinationID,
                                                                  snapshot.destinationName,
                                                                  snapshot.destinationPlatform,
                                                                  snapshot.buildConfiguration};
    result.state = toWireText(record.state);
    // The stages keep the record's order, each with its own derived duration.
    for (const RunnerOperationStageResult &stage : record.stages)
        result.stages.append(stageResult(stage));
    result.processIdentifier = record.processIdentifier;
    // A record without an outcome leaves the outcome empty.
    if (record.outcome)
        result.outcome = commandOutcome(*record.outcome);
    result.message = record.message;
    result.completedAt = record.completedAt;
    // A log summary passed for a record without an outcome is dropped, whatever the caller
    // supplied.
    if (record.outcome)
        result.logSummary = std::move(logSummary);
    return result;
}

QString statusMessage(const RunnerActivity &activity, const std::optional<RunnerOperation> &operation)
{
    // Only a preparing activity together with a build operation says "Preparing to build";
    // everything else takes the activity's own message.
    if (activity.kind() == RunnerActivity::Kind::preparing && operation && operation->kind == RunnerWorkflowKind::build)
        return QStringLiteral("Preparing to build");
    return activity.statusMessage();
}

} // namespace CommandRecords
