#pragma once

#include "App/AppEnvironment.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

class ConfigurationStore;
class RunLogStore;
struct BuildDiagnostic;
struct RunnerConfiguration;

// The actions that hand something to another application: the log to the file manager, the
// active project to its Xcode, a diagnostic's file to the editor. Success says nothing; a
// failure only beeps. Main thread only.
class AppDesktopActions
{
public:
    // The desktop's effects it uses are the environment's; the stores outlive it.
    AppDesktopActions(const AppEnvironment &environment,
                      ConfigurationStore *configurationStore,
                      RunLogStore *logStore);

    void revealLog();
    void openInXcode();
    void openDiagnostic(const BuildDiagnostic &diagnostic,
                        const RunnerConfiguration &configuration);

private:
    // Opens the container with that application; only a failure is heard (the beep), also once
    // these actions are gone.
    static QCoro::Task<> openContainer(std::shared_ptr<Workspace> workspace,
                                       std::function<void()> beep,
                                       QUrl applicationURL,
                                       QString containerPath);
    void beep() const;

    std::shared_ptr<Workspace> m_workspace;
    std::function<void()> m_beep;
    std::function<void(const QString &path)> m_revealInFileManager;
    AppEnvironment::DetachedLauncher m_launchDetached;
    QProcessEnvironment m_processEnvironment;
    SystemPaths m_systemPaths;
    ConfigurationStore *m_configurationStore;
    RunLogStore *m_logStore;
};
