#include "AppCommandHandler.h"

#include "Commands/QuillstemSocketPaths.h"
#include "Models/ControlCharacters.h"
#include "Services/CommandLauncherScripts.h"
#include "Services/ConfigurationStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace {

using Status = QuillstemCommandDoctorCheckStatus;

std::optional<QString> infoText(const MainBundle &bundle, const QString &key)
{
    const QVariant value = bundle.infoValue(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool somethingExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QuillstemCommandDoctorCheck pathCheck(const QString &name, const QString &path)
{
    return {name, somethingExists(path) ? Status::passed : Status::failed, path};
}

} // namespace

AppCommandHandler::AppCommandHandler(CommandHandlerContext context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
{ }

QuillstemCommandGroup AppCommandHandler::group() const
{
    return QuillstemCommandGroup::app;
}

QCoro::Task<AppCommandHandler::Result> AppCommandHandler::handle(QuillstemCommandRequest request,
                                                                 std::stop_token callerLeft)
{
    switch (request.command) {
    case QuillstemCommandName::ping:
        co_return ping(request);
    case QuillstemCommandName::status:
        co_return status(request);
    case QuillstemCommandName::doctor:
        co_return co_await doctor(request, callerLeft);
    default:
        break;
    }
    co_return std::unexpected(unknownCommand());
}

QuillstemCommandResponse AppCommandHandler::ping(const QuillstemCommandRequest &request) const
{
    const MainBundle bundle = m_context.mainBundle();
    QuillstemCommandAppInfo app;
    app.name = infoText(bundle, QStringLiteral("CFBundleName"))
                       .value_or(QStringLiteral("Quillstem"));
    app.version = infoText(bundle, QStringLiteral("CFBundleShortVersionString"))
                          .value_or(QStringLiteral("unknown"));
    app.build = infoText(bundle, QStringLiteral("CFBundleVersion"))
                        .value_or(QStringLiteral("unknown"));
    app.processIdentifier = qint32(QCoreApplication::applicationPid());
    app.bundleIdentifier = infoText(bundle, QStringLiteral("CFBundleIdentifier"));
    app.appPath = bundle.bundlePath();
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.app = std::move(app);
    return response;
}

QuillstemCommandResponse AppCommandHandler::status(const QuillstemCommandRequest &request) const
{
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.status = m_context.commandStatus(request.activeStatusOnly.value_or(false));
    return response;
}

QCoro::Task<AppCommandHandler::Result> AppCommandHandler::doctor(QuillstemCommandRequest request,
                                                                 std::stop_token callerLeft)
{
    const QPointer<AppCommandHandler> self(this);
    QList<QuillstemCommandDoctorCheck> checks;
    checks.append({QStringLiteral("command protocol"),
                   Status::passed,
                   QStringLiteral("CLI and app are using protocol %1.")
                           .arg(QuillstemCommandRequest::currentProtocolVersion)});
    checks.append({QStringLiteral("same-user socket"),
                   Status::passed,
                   QuillstemSocketPaths::socketPath(m_context.appPaths, m_context.environment())});
    checks.append(commandInstallationCheck());
    const qsizetype configurationCount
            = m_context.configurationStore->snapshot().configurations.size();
    checks.append({QStringLiteral("saved configurations"),
                   configurationCount == 0 ? Status::warning : Status::passed,
                   QStringLiteral("%1 saved configuration(s).").arg(configurationCount)});

    if (const std::optional<RunnerConfiguration> active
        = m_context.configurationStore->activeConfiguration()) {
        const QuillstemCommandDoctorCheck project
                = pathCheck(QStringLiteral("selected project"), active->container.path);
        const QuillstemCommandDoctorCheck xcode
                = pathCheck(QStringLiteral("selected Xcode"), active->xcode.appPath);
        checks.append(project);
        checks.append(xcode);
        if (project.status == Status::passed && xcode.status == Status::passed) {
            const XcodeProjectService projectService = m_context.projectService;
            const auto destinations = co_await projectService.destinations(active->xcode,
                                                                           active->container.path,
                                                                           active->container.kind,
                                                                           active->scheme,
                                                                           callerLeft);
            if (!self)
                co_return std::unexpected(ServiceError::appUnavailable());
            if (callerLeft.stop_requested())
                co_return std::unexpected(ServiceError::cancelled());
            const RunDestination &configured = active->destination;
            QuillstemCommandDoctorCheck destination{
                    QStringLiteral("selected destination"), Status::failed, {}};
            if (!destinations) {
                destination.message = destinations.error().description();
            } else if (std::any_of(destinations->cbegin(),
                                   destinations->cend(),
                                   [&](const RunDestination &listed) {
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
    report.overallStatus = QuillstemCommandDoctor::worstStatus(checks);
    report.protocolVersion = QuillstemCommandRequest::currentProtocolVersion;
    report.socketPath
            = QuillstemSocketPaths::socketPath(m_context.appPaths, m_context.environment());
    report.checks = std::move(checks);
    QuillstemCommandResponse response = QuillstemCommandResponse::success(request);
    response.doctor = std::move(report);
    co_return response;
}

QuillstemCommandDoctorCheck AppCommandHandler::commandInstallationCheck() const
{
    const QString shownPath = CommandLauncherScripts::installationPath();
    const QString path = m_context.systemPaths.path(shownPath);
    QuillstemCommandDoctorCheck check{QStringLiteral("command installation"), Status::warning, {}};
    const QString different
            = QStringLiteral("A different executable exists at ") + shownPath + QLatin1Char('.');
    // Every link counts as the legacy kind, wherever it points and whether or not it resolves.
    if (const std::optional<QString> target = CommandLauncherScripts::storedLinkTarget(path)) {
        check.message = QStringLiteral("A legacy symbolic link is installed to ") + *target
                + QStringLiteral(". Reinstall from Settings to use the relocation-safe launcher.");
        return check;
    }
    if (!CommandLauncherScripts::isExecutableFile(path)) {
        check.message = QStringLiteral("No executable command is installed at ") + shownPath
                + QLatin1Char('.');
        return check;
    }
    const std::optional<QString> text = CommandLauncherScripts::readText(path);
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
