#pragma once

#include "Models/AgentSkillInstallation.h"
#include "Services/AgentSkillInstallationStoring.h"
#include "Services/AgentSkillInstallerError.h"
#include "Services/AgentSkillReplacementMode.h"
#include "ViewModels/Settings/AgentSkillAddResult.h"
#include "ViewModels/Settings/AgentSkillChangeResult.h"
#include "ViewModels/Settings/AgentSkillInspector.h"
#include "ViewModels/Settings/AgentSkillInstallationItem.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

// The agent skill section of the Agents pane: every tracked skill folder with its live state,
// and the actions that add, install, update, replace and remove them. Adopts managed folders
// already sitting in the ChatGPT and Claude locations. At most one item works at a time; while
// one does, refresh, add, install and remove return at once without effect. Main thread only;
// needs no display: the folder panel behind "Other…" is handed in.
class AgentSkillSettingsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<AgentSkillInstallationItem> installations READ installations NOTIFY
                       installationsChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(std::optional<QString> storageErrorMessage READ storageErrorMessage NOTIFY
                       storageErrorMessageChanged)

public:
    using InstallResult = std::expected<void, AgentSkillInstallerError>;
    // (application skill folder, destination skill folder, mode)
    using InstallAction
            = std::function<QCoro::Task<InstallResult>(QUrl, QUrl, AgentSkillReplacementMode)>;
    // (destination skill folder, whether files a user added may go too)
    using UninstallAction = std::function<QCoro::Task<InstallResult>(QUrl, bool)>;
    // Asks the user for the folder to create the skill folder in; none when they cancel.
    using FolderChooser = std::function<QCoro::Task<std::optional<QUrl>>()>;

    // Without a home folder the current user's is used. The store decides where the list lives.
    AgentSkillSettingsModel(std::optional<QUrl> bundledSkillURL,
                            std::unique_ptr<AgentSkillInstallationStoring> installationStore,
                            std::optional<QUrl> homeDirectoryURL = std::nullopt,
                            InstallAction installAction = defaultInstallAction(),
                            UninstallAction uninstallAction = defaultUninstallAction(),
                            FolderChooser folderChooser = {},
                            QObject *parent = nullptr);
    ~AgentSkillSettingsModel() override;

    // An installer allowed to change exactly the destination it is given, doing its file work
    // synchronously on the caller's thread.
    static InstallAction defaultInstallAction();
    static UninstallAction defaultUninstallAction();

    QList<AgentSkillInstallationItem> installations() const { return m_installations; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    std::optional<QString> storageErrorMessage() const { return m_storageErrorMessage; }
    std::optional<QUrl> bundledSkillURL() const { return m_inspector.bundledSkillURL(); }
    QUrl homeDirectoryURL() const { return m_inspector.homeDirectoryURL(); }

    // The application's own copy is present and complete, so something can be installed.
    bool isSkillAvailable() const;
    std::optional<AgentSkillInstallationItem> item(const QUuid &id) const;
    bool isAnyInstallationWorking() const;
    bool canAddInstallation() const;
    bool hasInstallation(AgentSkillInstallationTarget target) const;

    // Reloads the list, adopts managed folders in the default locations and inspects every item.
    void refresh();
    // The parent folder counts for the target Other only.
    QCoro::Task<AgentSkillAddResult> addInstallation(AgentSkillInstallationTarget target,
                                                     std::optional<QUrl> parentDirectoryURL
                                                     = std::nullopt);
    // Installs, updates or reinstalls one item's folder; replaces a conflicting one, or one holding
    // files a user added, only when confirmed.
    QCoro::Task<AgentSkillChangeResult> install(QUuid id, bool confirmReplacement);
    // Removes the item's managed folder, when it is one, and stops tracking the location. Files a
    // user added inside it are deleted only when confirmed.
    QCoro::Task<AgentSkillChangeResult> removeInstallation(QUuid id, bool confirmRemoval = false);

    // The folder for "Other…", through the chooser handed in. None when the user cancels or no
    // chooser was given.
    QCoro::Task<std::optional<QUrl>> chooseParentDirectory();

Q_SIGNALS:
    void installationsChanged();
    void errorMessageChanged();
    void storageErrorMessageChanged();

private:
    std::expected<void, AgentSkillInstallationStoreError> saveInstallations(
            const QList<AgentSkillInstallation> &list);
    void updateState(const QUuid &id);
    void finishWork(const QUuid &id);
    void setItemErrorMessage(const QUuid &id, const QString &message);
    template<typename Change>
    void changeItem(const QUuid &id, Change change);
    qsizetype indexOf(const QUuid &id) const;

    void setInstallations(QList<AgentSkillInstallationItem> installations);
    void setErrorMessage(std::optional<QString> message);
    void setStorageErrorMessage(std::optional<QString> message);

    AgentSkillInspector m_inspector;
    std::unique_ptr<AgentSkillInstallationStoring> m_installationStore;
    InstallAction m_installAction;
    UninstallAction m_uninstallAction;
    FolderChooser m_folderChooser;

    QList<AgentSkillInstallationItem> m_installations;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_storageErrorMessage;
};
