/*
 * Works out what sits at the launcher path and drives install and removal through the actions
 * handed in, then inspects the disk again to confirm the outcome. inspectState checks the
 * application's tool, any link stored at the launcher location and the launcher script's text, and
 * picks one state kind; refresh publishes it. install and uninstall check the current state and
 * the working flag, set the flag, await their action and pass the result to finishAction.
 * finishAction refreshes, reports a failure or an unverified outcome, and clears the flag. The
 * disk location is the shown installation path resolved through the system paths.
 */
#include "CommandLineToolSettingsModel.h"

#include "Models/StandardizedPath.h"
#include "Services/CommandLauncherScripts.h"
#include "Services/CommandLineToolInstaller.h"

#include <QFileInfo>
#include <QPointer>

namespace {

using ToolKind = CommandLineToolInstallationState::Kind;

// Shown when the action reported success but a fresh inspection does not find the expected state.
const QString unverifiedInstallMessage = QStringLiteral(
        "The command installer finished, but the installed link could not be verified.");
const QString unverifiedUninstallMessage
        = QStringLiteral("The command uninstaller finished, but the installed link still exists.");

} // namespace

CommandLineToolSettingsModel::CommandLineToolSettingsModel(QUrl bundledToolURL,
                                                           QUrl installationURL,
                                                           SystemPaths systemPaths,
                                                           InstallAction installAction,
                                                           UninstallAction uninstallAction,
                                                           QObject *parent)
    : QObject(parent)
    , m_bundledToolURL(std::move(bundledToolURL))
    , m_installationURL(std::move(installationURL))
    , m_systemPaths(std::move(systemPaths))
    , m_installAction(std::move(installAction))
    , m_uninstallAction(std::move(uninstallAction))
{ }

CommandLineToolSettingsModel::~CommandLineToolSettingsModel() = default;

CommandLineToolSettingsModel::InstallAction CommandLineToolSettingsModel::defaultInstallAction()
{
    return installAction(CommandLineToolInstaller());
}

CommandLineToolSettingsModel::UninstallAction CommandLineToolSettingsModel::defaultUninstallAction()
{
    return uninstallAction(CommandLineToolInstaller());
}

CommandLineToolSettingsModel::InstallAction CommandLineToolSettingsModel::installAction(
        const CommandLineToolInstaller &installer)
{
    // The lambda holds its own copy of the installer, so the action stays usable after the
    // installer passed in is gone.
    return [installer](QUrl source, QUrl destination, CommandLauncherReplacement replacement) {
        return installer.install(std::move(source), std::move(destination), replacement);
    };
}

CommandLineToolSettingsModel::UninstallAction CommandLineToolSettingsModel::uninstallAction(
        const CommandLineToolInstaller &installer)
{
    return [installer](QUrl source, QUrl destination) {
        return installer.uninstall(std::move(source), std::move(destination));
    };
}

void CommandLineToolSettingsModel::refresh()
{
    setState(inspectState());
}

CommandLineToolInstallationState CommandLineToolSettingsModel::inspectState() const
{
    // Unavailable takes precedence: without a local, executable application tool, nothing at the
    // launcher path is inspected.
    if (!m_bundledToolURL.isLocalFile()
        || !CommandLauncherScripts::isExecutableFile(m_bundledToolURL.toLocalFile()))
        return CommandLineToolInstallationState::unavailable();

    const QString location = launcherLocation().toLocalFile();
    // A link is judged by the text it stores, never by what it points at: a dangling one is
    // still in the way.
    if (const std::optional<QString> target = CommandLauncherScripts::storedLinkTarget(location)) {
        // A link to the application's own tool counts as an update, so install replaces it with a
        // launcher. Any other link is a conflict that names the link's stored text.
        if (*target == StandardizedPath::of(m_bundledToolURL.toLocalFile()))
            return CommandLineToolInstallationState::updateAvailable();
        return CommandLineToolInstallationState::conflict(*target);
    }
    if (!QFileInfo::exists(location))
        return CommandLineToolInstallationState::notInstalled();

    // A conflicting regular file is reported by the user-facing path, never by the path under the
    // system root.
    const QString shownPath = StandardizedPath::of(m_installationURL.toLocalFile());
    const std::optional<QString> text = CommandLauncherScripts::readText(location);
    // A file whose text cannot be read cannot be matched, so it counts as something in the way.
    if (!text)
        return CommandLineToolInstallationState::conflict(shownPath);
    // The match weighs the text together with whether the file is executable.
    switch (CommandLauncherScripts::match(*text,
                                          CommandLauncherScripts::isExecutableFile(location))) {
    case CommandLauncherScripts::Match::current:
        return CommandLineToolInstallationState::installed();
    case CommandLauncherScripts::Match::outdated:
        return CommandLineToolInstallationState::updateAvailable();
    case CommandLauncherScripts::Match::none:
        break;
    }
    return CommandLineToolInstallationState::conflict(shownPath);
}

QCoro::Task<> CommandLineToolSettingsModel::install(bool confirmReplacement)
{
    // Returns early for an unavailable tool, a run in progress, or a conflict without
    // confirmation. For example, a conflict with confirmReplacement false does nothing, while true
    // proceeds with replacement confirmed.
    if (m_state.kind == ToolKind::unavailable || m_isWorking
        || (m_state.kind == ToolKind::conflict && !confirmReplacement))
        co_return;
    // The mode is confirmed when the user agreed. It is managedOnly when a managed launcher
    // (installed or outdated) is there. It stays none when nothing is installed.
    CommandLauncherReplacement replacement = CommandLauncherReplacement::none;
    if (confirmReplacement)
        replacement = CommandLauncherReplacement::confirmed;
    else if (m_state.kind == ToolKind::installed || m_state.kind == ToolKind::updateAvailable)
        replacement = CommandLauncherReplacement::managedOnly;

    // Working is set before the await so a second call stops at the guard. The old error is
    // cleared so it does not linger over the new attempt.
    setWorking(true);
    setErrorMessage(std::nullopt);
    // The model may be destroyed while the action is awaited. The QPointer then becomes null and
    // the coroutine ends without touching members.
    QPointer<CommandLineToolSettingsModel> self(this);
    const ActionResult result
            = co_await m_installAction(m_bundledToolURL, launcherLocation(), replacement);
    if (!self)
        co_return;
    finishAction(result, ToolKind::installed, unverifiedInstallMessage);
}

QCoro::Task<> CommandLineToolSettingsModel::uninstall()
{
    // Only a managed launcher may be removed; conflicts and missing files are left alone.
    if ((m_state.kind != ToolKind::installed && m_state.kind != ToolKind::updateAvailable)
        || m_isWorking)
        co_return;
    setWorking(true);
    setErrorMessage(std::nullopt);
    QPointer<CommandLineToolSettingsModel> self(this);
    const ActionResult result = co_await m_uninstallAction(m_bundledToolURL, launcherLocation());
    if (!self)
        co_return;
    finishAction(result, ToolKind::notInstalled, unverifiedUninstallMessage);
}

void CommandLineToolSettingsModel::finishAction(const ActionResult &result,
                                                ToolKind expected,
                                                const QString &unverifiedMessage)
{
    // Reported success is checked against the disk. For example, if install succeeds but the state
    // is still updateAvailable, the unverified message is shown.
    if (result) {
        refresh();
        if (m_state.kind != expected)
            setErrorMessage(unverifiedMessage);
    } else {
        // A cancelled action is no failure to show.
        if (!result.error().isCancellation())
            setErrorMessage(result.error().description());
        // The state is refreshed after a failure as well, so the card shows what is on disk
        // afterwards.
        refresh();
    }
    // Cleared last, so the guards in install and uninstall stay closed until the state and message
    // are final.
    setWorking(false);
}

QUrl CommandLineToolSettingsModel::launcherLocation() const
{
    // The shown path is standardized, then resolved by the system paths to the place on disk, such
    // as a location under a test root.
    return QUrl::fromLocalFile(
            m_systemPaths.path(StandardizedPath::of(m_installationURL.toLocalFile())));
}

void CommandLineToolSettingsModel::setState(CommandLineToolInstallationState state)
{
    // Setters emit only on a real change, so equal refreshes stay silent.
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void CommandLineToolSettingsModel::setWorking(bool working)
{
    if (working == m_isWorking)
        return;
    m_isWorking = working;
    Q_EMIT isWorkingChanged();
}

void CommandLineToolSettingsModel::setErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}
