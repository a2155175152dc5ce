/*
 * Answers the doctor and diagnose commands. doctor collects named checks, each passed, warning or
 * failed, each with a message. They cover the protocol and socket path, the installed command
 * launcher, the count of saved configurations and, for the active configuration, whether its
 * project and Xcode exist and whether Xcode lists its destination. The worst status of them all
 * becomes the report's overall status. diagnoseOperation fetches one operation record, finds its
 * first failed stage, and picks a likely cause and a follow-up command from the record's outcome
 * and message.
 */
#include "Commands/QuillstemSocketPaths.h"
#include "Models/ControlCharacters.h"
#include "QuillstemCommandService.h"
#include "Services/CommandLauncherScripts.h"
#include "Services/ConfigurationStore.h"

#include <QFileInfo>
#include <QPointer>

namespace {

using Status = QuillstemCommandDoctorCheckStatus;

// QFileInfo::exists follows links and is false for a dangling one, so isSymLink makes a broken
// link still count as present.
bool somethingExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The check fails or passes on presence alone, and its message is the path itself.
QuillstemCommandDoctorCheck pathCheck(const QString &name, const QString &path)
{
    return {name, somethingExists(path) ? Status::passed : Status::failed, path};
}

} // namespace

QCoro::Task<QuillstemCommandService::Result> QuillstemCommandService::doctor(
        QuillstemCommandRequest request)
{
    // doctor suspends while Xcode lists destinations. This guard lets it notice afterwards that
    // the service was destroyed.
    const QPointer<QuillstemCommandService> self(this);
    QList<QuillstemCommandDoctorCheck> checks;
    checks.append({QStringLiteral("command protocol"),
                   Status::passed,
                   QStringLiteral("CLI and app are using protocol %1.")
                           .arg(QuillstemCommandRequest::currentProtocolVersion)});
    // This check always passes; its message is the socket path computed from the app paths and the
    // environment.
    checks.append(
            {QStringLiteral("same-user socket"),
             Status::passed,
             QuillstemSocketPaths::socketPath(m_services.appPaths, m_services.environment())});
    checks.append(commandInstallationCheck());
    // Zero saved configurations is only a warning; any other count passes.
    const qsizetype configurationCount
            = m_services.configurationStore->snapshot().configurations.size();
    checks.append({QStringLiteral("saved configurations"),
                   configurationCount == 0 ? Status::warning : Status::passed,
                   QStringLiteral("%1 saved configuration(s).").arg(configurationCount)});

    // With no active configuration, the project, Xcode and destination checks are all left out of
    // the report.
    if (const std::optional<RunnerConfiguration> active
        = m_services.configurationStore->activeConfiguration()) {
        const QuillstemCommandDoctorCheck project
                = pathCheck(QStringLiteral("selected project"), active->container.path);
        const QuillstemCommandDoctorCheck xcode
                = pathCheck(QStringLiteral("selected Xcode"), active->xcode.appPath);
        checks.append(project);
        checks.append(xcode);
        // When either path is missing, no destination check is added at all, rather than a failed
        // one.
        if (project.status == Status::passed && xcode.status == Status::passed) {
            // Held in a local, so the object the awaited call runs on lives in the coroutine frame
            // rather than in the service.
            const XcodeProjectService projectService = m_services.projectService;
            const auto destinations = co_await projectService.destinations(
                    active->xcode, active->container.path, active->container.kind, active->scheme);
            // Past the await the service may be gone, so nothing of it is read once self is null.
            if (!self)
                co_return std::unexpected(ServiceError::appUnavailable());
            const RunDestination &configured = active->destination;
            QuillstemCommandDoctorCheck destination{
                    QStringLiteral("selected destination"), Status::failed, {}};
            // When Xcode cannot list destinations, the listing error's description becomes the
            // failed check's message.
            if (!destinations) {
                destination.message = destinations.error().description();
            } else if (std::any_of(destinations->cbegin(),
                                   destinations->cend(),
                                   [&](const RunDestination &listed) {
                                       // A listed destination matches when either its identifier
                                       // or its id() equals the configured one.
                                       return listed.identifier == configured.identifier
                                               || listed.id() == configured.id();
                                   })) {
                destination.status = Status::passed;
                destination.message = ControlCharacters::escaped(configured.name)
                        + QStringLiteral(" is available.");
            } else {
                destination.message = ControlCharacters::escaped(configured.name)
                        + QStringLiteral(" is not currently available.");
            }
            checks.append(destination);
        }
    }

    QuillstemCommandDoctor report;
    // The overall status is the worst of all the checks, including ones that ended only as
    // warnings.
    report.overallStatus = QuillstemCommandDoctor::worstStatus(checks);
    report.protocolVersion = QuillstemCommandRequest::currentProtocolVersion;
    report.socketPath
            = QuillstemSocketPaths::socketPath(m_services.appPaths, m_services.environment());
    report.checks = std::move(checks);
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.doctor = std::move(report);
    co_return response;
}

QuillstemCommandDoctorCheck QuillstemCommandService::commandInstallationCheck() const
{
    // shownPath is what messages print. path is what the file tests run on, mapped through the
    // system paths.
    const QString shownPath = CommandLauncherScripts::installationPath();
    const QString path = m_services.systemPaths.path(shownPath);
    // The check starts as a warning; only the exact current launcher text raises it to passed.
    QuillstemCommandDoctorCheck check{QStringLiteral("command installation"), Status::warning, {}};
    const QString different
            = QStringLiteral("A different executable exists at ") + shownPath + QLatin1Char('.');
    // Every link counts as the legacy kind, wherever it points and whether or not it resolves.
    if (const std::optional<QString> target = CommandLauncherScripts::storedLinkTarget(path)) {
        check.message = QStringLiteral("A legacy symbolic link is installed to ") + *target
                + QStringLiteral(". Reinstall from Settings to use the relocation-safe launcher.");
        return check;
    }
    // Reached only when no link sits at the path. A missing file and a non-executable one get the
    // same warning.
    if (!CommandLauncherScripts::isExecutableFile(path)) {
        check.message = QStringLiteral("No executable command is installed at ") + shownPath
                + QLatin1Char('.');
        return check;
    }
    const std::optional<QString> text = CommandLauncherScripts::readText(path);
    // A file that cannot be read is reported as a different executable.
    if (!text) {
        check.message = different;
    } else if (*text == CommandLauncherScripts::launcherScript()) {
        check.status = Status::passed;
        check.message = QStringLiteral("The running-app-aware managed launcher is installed.");
    } else if (*text == CommandLauncherScripts::previousLauncherScript()
               || *text == CommandLauncherScripts::legacyLauncherScript()) {
        check.message = QStringLiteral(
                "An outdated managed launcher is installed. Reinstall it from Settings.");
    } else {
        check.message = different;
    }
    return check;
}

QuillstemCommandService::Result QuillstemCommandService::diagnoseOperation(
        const QuillstemCommandRequest &request) const
{
    // A missing or unknown operation ID returns the lookup's own error unchanged.
    const auto record = operationRecord(request.operationID);
    if (!record)
        return std::unexpected(record.error());
    const QString id = Json::formatUuid(record->operation.id);
    QuillstemCommandDiagnosis diagnosis;
    diagnosis.operationID = record->operation.id;
    // For example, a configuration "App", a failed state and the message "Build failed" give "App:
    // " followed by the state's wire text, an em dash and "Build failed".
    diagnosis.summary = ControlCharacters::escaped(record->configuration.name)
            + QStringLiteral(": ") + toWireText(record->state) + QStringLiteral(" \u2014 ")
            + record->message;
    std::optional<RunnerOperationStage> failedStage;
    // Only the first failed stage is kept; the loop stops at it.
    for (const RunnerOperationStageResult &stage : record->stages) {
        if (stage.outcome == RunnerOperationStageOutcome::failed) {
            failedStage = stage.stage;
            diagnosis.failedStage = toWireText(stage.stage);
            diagnosis.terminationStatus = stage.terminationStatus;
            break;
        }
    }
    // Lower-casing makes the phrase tests below ignore case.
    const QString message = record->message.toLower();
    // The order of branches decides the cause. A message with both "timed out" and "launch" wins
    // even when the failed stage is build; an unfinished operation with a failed build stage still
    // gets the build cause.
    if (record->outcome == RunnerOperationOutcome::succeeded) {
        // Nothing to explain.
    } else if (message.contains(QLatin1String("timed out"))
               && message.contains(QLatin1String("launch"))) {
        diagnosis.likelyCause = QStringLiteral("The app launch did not produce the confirmation "
                                               "Quillstem expected before its timeout.");
        diagnosis.suggestions
                = {QStringLiteral("Inspect the launch-stage log with 'quillstem logs --operation ")
                   + id + QStringLiteral(" --stage launch'.")};
    } else if (failedStage == RunnerOperationStage::build) {
        diagnosis.likelyCause = QStringLiteral("Xcode reported a build failure.");
        diagnosis.suggestions = {QStringLiteral("Run 'quillstem logs --operation ") + id
                                 + QStringLiteral(" --errors'.")};
    } else if (!record->outcome) {
        diagnosis.suggestions
                = {QStringLiteral("Wait for a milestone with 'quillstem operation wait ") + id
                   + QStringLiteral(" --until exited'.")};
    } else if (record->outcome == RunnerOperationOutcome::failed) {
        diagnosis.likelyCause = record->message;
        diagnosis.suggestions
                = {QStringLiteral("Inspect retained logs with 'quillstem logs --operation ") + id
                   + QStringLiteral(" --tail 100'.")};
    } else {
        diagnosis.likelyCause = QStringLiteral("The operation was stopped before completion.");
    }
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.diagnosis = std::move(diagnosis);
    return response;
}
