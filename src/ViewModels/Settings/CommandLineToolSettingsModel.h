#pragma once

#include "Platform/SystemPaths.h"
#include "Services/CommandLauncherReplacement.h"
#include "Services/CommandLineToolInstallerError.h"
#include "ViewModels/Settings/CommandLineToolInstallationState.h"

#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <optional>

class CommandLineToolInstaller;

// The command-line tool card of the Agents pane: whether the managed launcher is installed at
// "/usr/local/bin/quillstem", outdated, missing, blocked by something else or impossible because
// the application's own tool is missing, and the actions that install, update, replace and
// remove it and then check the result. One install or removal at a time: while one runs, both
// actions return at once. Main thread only; needs no display.
class CommandLineToolSettingsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(CommandLineToolInstallationState state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    using ActionResult = std::expected<void, CommandLineToolInstallerError>;
    // (application's tool, launcher path on disk, what may be replaced)
    using InstallAction
            = std::function<QCoro::Task<ActionResult>(QUrl, QUrl, CommandLauncherReplacement)>;
    // (application's tool, launcher path on disk)
    using UninstallAction = std::function<QCoro::Task<ActionResult>(QUrl, QUrl)>;

    // installationURL is the launcher path as users see it (shown on the card); the disk is
    // reached under the system root, so tests never touch the real one.
    CommandLineToolSettingsModel(QUrl bundledToolURL,
                                 QUrl installationURL,
                                 SystemPaths systemPaths = SystemPaths::fromEnvironment(),
                                 InstallAction installAction = defaultInstallAction(),
                                 UninstallAction uninstallAction = defaultUninstallAction(),
                                 QObject *parent = nullptr);
    ~CommandLineToolSettingsModel() override;

    // The privileged installer with the system root of the environment.
    static InstallAction defaultInstallAction();
    static UninstallAction defaultUninstallAction();
    // The same actions over a given installer.
    static InstallAction installAction(const CommandLineToolInstaller &installer);
    static UninstallAction uninstallAction(const CommandLineToolInstaller &installer);

    CommandLineToolInstallationState state() const { return m_state; }
    bool isWorking() const { return m_isWorking; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    QUrl bundledToolURL() const { return m_bundledToolURL; }
    QUrl installationURL() const { return m_installationURL; }

    // Looks at the launcher path again and sets the state; works at any time, also while an
    // install runs, and touches nothing else.
    void refresh();
    // Installs, updates or reinstalls the launcher; replaces something else only when confirmed.
    QCoro::Task<> install(bool confirmReplacement);
    // Removes an installed or outdated launcher.
    QCoro::Task<> uninstall();

    CommandLineToolInstallationState inspectState() const;

Q_SIGNALS:
    void stateChanged();
    void isWorkingChanged();
    void errorMessageChanged();

private:
    // The launcher path on disk.
    QUrl launcherLocation() const;
    void finishAction(const ActionResult &result,
                      CommandLineToolInstallationState::Kind expected,
                      const QString &unverifiedMessage);

    void setState(CommandLineToolInstallationState state);
    void setWorking(bool working);
    void setErrorMessage(std::optional<QString> message);

    QUrl m_bundledToolURL;
    QUrl m_installationURL;
    SystemPaths m_systemPaths;
    InstallAction m_installAction;
    UninstallAction m_uninstallAction;

    CommandLineToolInstallationState m_state;
    bool m_isWorking = false;
    std::optional<QString> m_errorMessage;
};
