/*
 * Carries out the three hand-off actions over copies of the environment's desktop effects and the
 * two stores. Revealing the log writes the log store out before naming its file to the file
 * manager. Opening in Xcode opens the active container asynchronously. A diagnostic's file is
 * resolved to an absolute, existing path and handed to xed, started detached. An effect left empty
 * in the environment makes its action beep or do nothing.
 */
#include "AppDesktopActions.h"

#include "Models/BuildDiagnostic.h"
#include "Models/RunnerConfiguration.h"
#include "Platform/Workspace.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunLogStore.h"

#include <QDir>
#include <QFileInfo>

AppDesktopActions::AppDesktopActions(const AppEnvironment &environment,
                                     ConfigurationStore *configurationStore,
                                     RunLogStore *logStore)
    : m_workspace(environment.workspace)
    , m_beep(environment.beep)
    , m_revealInFileManager(environment.revealInFileManager)
    , m_launchDetached(environment.launchDetached)
    , m_processEnvironment(environment.processEnvironment)
    , m_systemPaths(environment.systemPaths)
    , m_configurationStore(configurationStore)
    , m_logStore(logStore)
{ }

void AppDesktopActions::beep() const
{
    if (m_beep)
        m_beep();
}

void AppDesktopActions::revealLog()
{
    // While an operation's log is still open it is only written out: marking it complete would
    // tell log readers that a running operation's log has ended.
    if (m_logStore->isComplete()) {
        m_logStore->flush();
        m_logStore->pruneOperationLogs();
    } else {
        m_logStore->flush();
    }
    if (m_revealInFileManager)
        m_revealInFileManager(m_logStore->filePath());
}

void AppDesktopActions::openInXcode()
{
    // Blocks until the store has loaded, so a call soon after launch sees the saved active
    // configuration rather than none; with no active configuration nothing happens, not even a
    // beep.
    m_configurationStore->waitUntilLoaded();
    const std::optional<RunnerConfiguration> active = m_configurationStore->activeConfiguration();
    if (!active)
        return;
    // The returned task is not awaited: everything the coroutine uses is passed by value and kept
    // in its frame, so it can finish after this object is gone.
    openContainer(m_workspace,
                  m_beep,
                  QUrl::fromLocalFile(active->xcode.appPath),
                  active->container.path);
}

QCoro::Task<> AppDesktopActions::openContainer(std::shared_ptr<Workspace> workspace,
                                               std::function<void()> beep,
                                               QUrl applicationURL,
                                               QString containerPath)
{
    if (!workspace) {
        if (beep)
            beep();
        co_return;
    }
    WorkspaceOpenConfiguration configuration;
    configuration.arguments = {containerPath};
    configuration.activates = true;
    const Workspace::OpenResult opened
            = co_await workspace->openApplication(applicationURL, configuration);
    if (!opened && beep)
        beep();
}

void AppDesktopActions::openDiagnostic(const BuildDiagnostic &diagnostic,
                                       const RunnerConfiguration &configuration)
{
    if (!diagnostic.filePath || diagnostic.filePath->isEmpty()) {
        beep();
        return;
    }
    // xcodebuild names files relative to the folder it ran in, the one holding the container.
    // Only an absolute path is handed on, so that no file name can be read as an option.
    QString path = *diagnostic.filePath;
    // For example "Sources/App.swift" with container "/work/Proj/App.xcodeproj" becomes
    // "/work/Proj/Sources/App.swift"; cleanPath then folds any "." or ".." parts.
    if (QDir::isRelativePath(path))
        path = QFileInfo(configuration.container.path).absoluteDir().filePath(path);
    path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!QFileInfo::exists(path)) {
        beep();
        return;
    }

    QStringList arguments;
    if (diagnostic.line)
        arguments << QStringLiteral("--line") << QString::number(*diagnostic.line);
    arguments << path;
    QProcessEnvironment environment = m_processEnvironment;
    // DEVELOPER_DIR makes xed use the configuration's own Xcode.
    environment.insert(QStringLiteral("DEVELOPER_DIR"), configuration.xcode.developerDirectory);
    const QString xed = m_systemPaths.path(QStringLiteral("/usr/bin/xed"));
    if (!m_launchDetached || !m_launchDetached(xed, arguments, environment))
        beep();
}
