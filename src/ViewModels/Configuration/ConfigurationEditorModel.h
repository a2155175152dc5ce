#pragma once

#include "Models/LaunchSettings.h"
#include "Models/ProjectContainer.h"
#include "Models/RunDestination.h"
#include "Models/RunnerConfiguration.h"
#include "Models/XcodeInstallation.h"
#include "ViewModels/Configuration/ConfigurationEditorError.h"
#include "ViewModels/Configuration/ConfigurationEditorServices.h"
#include "ViewModels/Configuration/ConfigurationEditorSnapshot.h"
#include "ViewModels/Configuration/ConfigurationSaveState.h"
#include "ViewModels/Configuration/ConfigurationSidebarItem.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>
#include <stop_token>

class ConfigurationStore;
class QTimer;

// The editing model of one run configuration, behind the configuration window and onboarding's
// setup step (each has its own). It holds one configuration under edit, an unsaved draft or a
// copy of a saved one, the lists the user chooses from as the toolchain reports them, and
// compares itself with the store to tell whether there is anything to save; a saved
// configuration is stored 500 ms after the last change the user made.
//
// Every published property has its own change signal, sent when its value changes, and every
// assignment (equal values included) and every change of the store also sends changed(): views
// redraw on it and the autosave's debounce restarts on it.
//
// At most one load runs: each new one stops the previous, whose query is interrupted and whose
// result is never shown. A result whose installation, container or scheme no longer matches the
// selection is dropped without a word. Main thread only; needs no display.
class ConfigurationEditorModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QUuid> selectedSavedConfigurationID READ selectedSavedConfigurationID
                       NOTIFY selectedSavedConfigurationIDChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QList<XcodeInstallation> xcodes READ xcodes NOTIFY xcodesChanged)
    Q_PROPERTY(QString selectedXcodeID READ selectedXcodeID NOTIFY selectedXcodeIDChanged)
    Q_PROPERTY(QList<ProjectContainer> containers READ containers NOTIFY containersChanged)
    Q_PROPERTY(
            QString selectedContainerID READ selectedContainerID NOTIFY selectedContainerIDChanged)
    Q_PROPERTY(QStringList schemes READ schemes NOTIFY schemesChanged)
    Q_PROPERTY(QString selectedScheme READ selectedScheme NOTIFY selectedSchemeChanged)
    Q_PROPERTY(QStringList buildConfigurations READ buildConfigurations NOTIFY
                       buildConfigurationsChanged)
    Q_PROPERTY(QString selectedBuildConfiguration READ selectedBuildConfiguration WRITE
                       setSelectedBuildConfiguration NOTIFY selectedBuildConfigurationChanged)
    Q_PROPERTY(QList<RunDestination> destinations READ destinations NOTIFY destinationsChanged)
    Q_PROPERTY(QString selectedDestinationID READ selectedDestinationID NOTIFY
                       selectedDestinationIDChanged)
    Q_PROPERTY(bool inheritsSchemeLaunchSettings READ inheritsSchemeLaunchSettings WRITE
                       setInheritsSchemeLaunchSettings NOTIFY inheritsSchemeLaunchSettingsChanged)
    Q_PROPERTY(LaunchSettings inheritedLaunchSettings READ inheritedLaunchSettings NOTIFY
                       inheritedLaunchSettingsChanged)
    Q_PROPERTY(QString additionalArgumentsText READ additionalArgumentsText WRITE
                       setAdditionalArgumentsText NOTIFY additionalArgumentsTextChanged)
    Q_PROPERTY(QString environmentOverridesText READ environmentOverridesText WRITE
                       setEnvironmentOverridesText NOTIFY environmentOverridesTextChanged)
    Q_PROPERTY(bool allowProvisioningUpdates READ allowProvisioningUpdates WRITE
                       setAllowProvisioningUpdates NOTIFY allowProvisioningUpdatesChanged)
    Q_PROPERTY(
            bool uninstallSimulatorAppBeforeRun READ uninstallSimulatorAppBeforeRun WRITE
                    setUninstallSimulatorAppBeforeRun NOTIFY uninstallSimulatorAppBeforeRunChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    // Takes the store's active configuration as the one under edit (its id only: nothing is
    // loaded before start()) and follows the store. The store must outlive the model.
    explicit ConfigurationEditorModel(ConfigurationStore *store,
                                      ConfigurationEditorServices services
                                      = ConfigurationEditorServices::standard(),
                                      QObject *parent = nullptr);
    // Stops the running load, interrupting its query.
    ~ConfigurationEditorModel() override;

    static constexpr int autosaveDelayMilliseconds = 500;

    ConfigurationStore *store() const { return m_store; }

    // Published state.
    std::optional<QUuid> selectedSavedConfigurationID() const
    {
        return m_selectedSavedConfigurationID;
    }
    QString name() const { return m_name; }
    QList<XcodeInstallation> xcodes() const { return m_xcodes; }
    QString selectedXcodeID() const { return m_selectedXcodeID; }
    QList<ProjectContainer> containers() const { return m_containers; }
    QString selectedContainerID() const { return m_selectedContainerID; }
    QStringList schemes() const { return m_schemes; }
    QString selectedScheme() const { return m_selectedScheme; }
    QStringList buildConfigurations() const { return m_buildConfigurations; }
    QString selectedBuildConfiguration() const { return m_selectedBuildConfiguration; }
    QList<RunDestination> destinations() const { return m_destinations; }
    QString selectedDestinationID() const { return m_selectedDestinationID; }
    bool inheritsSchemeLaunchSettings() const { return m_inheritsSchemeLaunchSettings; }
    LaunchSettings inheritedLaunchSettings() const { return m_inheritedLaunchSettings; }
    QString additionalArgumentsText() const { return m_additionalArgumentsText; }
    QString environmentOverridesText() const { return m_environmentOverridesText; }
    bool allowProvisioningUpdates() const { return m_allowProvisioningUpdates; }
    bool uninstallSimulatorAppBeforeRun() const { return m_uninstallSimulatorAppBeforeRun; }
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    // The user's plain edits: assignments with no effect beyond the change notices, which let
    // the autosave store a saved configuration.
    void setName(const QString &name);
    void setSelectedBuildConfiguration(const QString &buildConfiguration);
    void setInheritsSchemeLaunchSettings(bool inherits);
    void setAdditionalArgumentsText(const QString &text);
    void setEnvironmentOverridesText(const QString &text);
    void setAllowProvisioningUpdates(bool allow);
    void setUninstallSimulatorAppBeforeRun(bool uninstall);

    // Derived on every read.
    std::optional<XcodeInstallation> selectedXcode() const;
    std::optional<ProjectContainer> selectedContainer() const;
    std::optional<RunDestination> selectedDestination() const;
    bool isDraft() const { return !m_selectedSavedConfigurationID; }
    ConfigurationSidebarItem sidebarItem() const;
    bool isActiveConfigurationSelected() const;

    // State and loading.
    // Once per model: starts the autosave and discovers the Xcode installations, then loads the
    // active configuration or a new draft, unless the user chose something meanwhile.
    void start();
    // An empty draft on the first installation; starts no load.
    void newDraft();
    // The saved configuration at once, as stored, then its choices from the toolchain.
    void load(const RunnerConfiguration &configuration);
    // Schemes and build configurations, then destinations, of the selected container.
    void reloadSchemes();
    // Destinations of the selected scheme.
    void reloadDestinations();

    // Choices and editing actions.
    void chooseXcode();
    void selectXcode(const QString &id);
    void chooseProject();
    void selectContainer(const QString &id);
    void selectScheme(const QString &scheme);
    void selectDestination(const QString &id);
    void select(const ConfigurationSidebarItem &item);
    void selectSavedConfiguration(const QUuid &id);
    // A draft takes the trimmed text as it is; a saved configuration stores the new name alone
    // ("Untitled Configuration" for a blank one) and keeps the other edits unsaved. A name with
    // control characters or over 256 characters is refused with errorMessage.
    void rename(const QString &newName);
    // Stores the editor's values under a new id and a copy name, and edits the copy.
    void duplicate();
    QString uniqueCopyName(const QString &base) const;
    // Only a stored configuration whose stored destination can run becomes active.
    void makeActive(const std::optional<QUuid> &id);
    // Removes it; when it was under edit, the editor moves to the active configuration, else the
    // first stored one, else a new draft.
    void deleteConfiguration(const RunnerConfiguration &configuration);

    // Validation, saving and save state.
    bool canSave() const;
    bool hasUnavailableDestination() const;
    // "<scheme> — <destination>", or empty while either is missing.
    QString suggestedName() const;
    bool usesSuggestedName() const;
    // The name that is stored: the trimmed name, else the suggestion for a draft, else
    // "Untitled Configuration".
    QString effectiveName() const;
    [[nodiscard]] std::expected<RunnerConfiguration, ConfigurationEditorError> makeConfiguration(
            const QUuid &id, const QString &name, const QDateTime &createdAt) const;
    QStringList additionalLaunchArguments() const;
    [[nodiscard]] static std::expected<QMap<QString, QString>, ConfigurationEditorError>
    environmentOverrides(const QString &text);
    std::optional<ConfigurationEditorSnapshot> editorSnapshot() const;
    ConfigurationSaveState saveState() const;
    // Stores the editor's values (asking for activation when makeActive) and answers the
    // configuration as stored; none, with errorMessage set, when they cannot form one. Does
    // not check canSave: its callers do.
    std::optional<RunnerConfiguration> save(bool makeActive);
    // Stores at once what the autosave would store when its delay ends: called before the editor
    // leaves the configuration (another one, a draft, a closed window, its end, the quit), so
    // that no typed edit is lost.
    void flushPendingSave();
    void refreshDestinationEntry(const RunnerConfiguration &stored);
    void autosaveIfNeeded();

    // Summaries under the form's sections.
    QString destinationSummary() const;
    QString launchOptionsSummary() const;
    QString inheritedLaunchSettingsSummary() const;
    QString signingSummary() const;

Q_SIGNALS:
    // Every assignment to a published property, equal values included, and every change of the
    // store.
    void changed();

    void selectedSavedConfigurationIDChanged();
    void nameChanged();
    void xcodesChanged();
    void selectedXcodeIDChanged();
    void containersChanged();
    void selectedContainerIDChanged();
    void schemesChanged();
    void selectedSchemeChanged();
    void buildConfigurationsChanged();
    void selectedBuildConfigurationChanged();
    void destinationsChanged();
    void selectedDestinationIDChanged();
    void inheritsSchemeLaunchSettingsChanged();
    void inheritedLaunchSettingsChanged();
    void additionalArgumentsTextChanged();
    void environmentOverridesTextChanged();
    void allowProvisioningUpdatesChanged();
    void uninstallSimulatorAppBeforeRunChanged();
    void isLoadingChanged();
    void errorMessageChanged();

private:
    using Self = QPointer<ConfigurationEditorModel>;

    template<typename T>
    void assign(T &field, T value, void (ConfigurationEditorModel::*signal)());

    void setSelectedSavedConfigurationID(std::optional<QUuid> id);
    void assignName(QString name);
    void setXcodes(QList<XcodeInstallation> xcodes);
    void setSelectedXcodeID(QString id);
    void setContainers(QList<ProjectContainer> containers);
    void setSelectedContainerID(QString id);
    void setSchemes(QStringList schemes);
    void setSelectedScheme(QString scheme);
    void setBuildConfigurations(QStringList buildConfigurations);
    void assignSelectedBuildConfiguration(QString buildConfiguration);
    void setDestinations(QList<RunDestination> destinations);
    void setSelectedDestinationID(QString id);
    void assignInheritsSchemeLaunchSettings(bool inherits);
    void setInheritedLaunchSettings(LaunchSettings settings);
    void assignAdditionalArgumentsText(QString text);
    void assignEnvironmentOverridesText(QString text);
    void assignAllowProvisioningUpdates(bool allow);
    void assignUninstallSimulatorAppBeforeRun(bool uninstall);
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);

    // The user changed something of the configuration under edit: the autosave may store it.
    void noteUserEdit();
    // Stops the running load (not the start task's discovery) and hands out the token of the
    // next one.
    std::stop_token replaceLoad();
    // When work ended or was stopped with nothing to replace it: the spinner stays only for
    // work that is still going on.
    void settleLoading();

    static QCoro::Task<> runStart(Self self, std::stop_token stopToken);
    static QCoro::Task<> runSchemes(Self self,
                                    XcodeInstallation xcode,
                                    ProjectContainer container,
                                    QString previousScheme,
                                    QString previousBuildConfiguration,
                                    std::stop_token stopToken);
    static QCoro::Task<> runDestinations(Self self,
                                         XcodeInstallation xcode,
                                         ProjectContainer container,
                                         QString scheme,
                                         std::stop_token stopToken);
    // The destination step shared by both loads. An error means the task ends there.
    static QCoro::Task<std::expected<void, ConfigurationEditorError>> fetchDestinations(
            Self self,
            XcodeInstallation xcode,
            ProjectContainer container,
            QString scheme,
            std::stop_token stopToken);
    static QCoro::Task<> runChooseXcode(Self self, QUrl application, std::stop_token stopToken);
    // Ends a load task that failed: a cancellation changes nothing, anything else is shown.
    void finishLoad(const ConfigurationEditorError &error);

    // makeConfiguration(), with the check of the store's simulator invalidations optional.
    std::expected<RunnerConfiguration, ConfigurationEditorError> buildConfiguration(
            const QUuid &id,
            const QString &name,
            const QDateTime &createdAt,
            bool refuseInvalidatedSimulator) const;
    // The stored configuration under edit; none for a draft or one that left the store.
    std::optional<RunnerConfiguration> storedConfiguration() const;
    void storeChanged();
    void persistenceStateChanged();
    // What this editor last read or wrote of the configuration under edit becomes the base its
    // own changes are told from.
    void setBaseline(std::optional<RunnerConfiguration> configuration);
    // The store's save, whose change notices are this editor's own.
    RunnerConfiguration saveToStore(const RunnerConfiguration &configuration, bool activate);
    // While the store could not write its file, its error is the editor's message.
    void showPendingWriteError();

    ConfigurationStore *m_store = nullptr;
    ConfigurationEditorServices m_services;
    QTimer *m_autosaveTimer = nullptr;

    std::optional<QUuid> m_selectedSavedConfigurationID;
    QString m_name;
    QList<XcodeInstallation> m_xcodes;
    QString m_selectedXcodeID;
    QList<ProjectContainer> m_containers;
    QString m_selectedContainerID;
    QStringList m_schemes;
    QString m_selectedScheme;
    QStringList m_buildConfigurations;
    QString m_selectedBuildConfiguration;
    QList<RunDestination> m_destinations;
    QString m_selectedDestinationID;
    bool m_inheritsSchemeLaunchSettings = true;
    LaunchSettings m_inheritedLaunchSettings;
    QString m_additionalArgumentsText;
    QString m_environmentOverridesText;
    bool m_allowProvisioningUpdates = false;
    bool m_uninstallSimulatorAppBeforeRun = false;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;

    bool m_didStart = false;
    QUuid m_draftID;
    QDateTime m_createdAt;

    // The running load; each new one stops it.
    std::stop_source m_loadStop;
    // A schemes or destinations load is at work and was not stopped.
    bool m_isQuerying = false;
    // The start task's discovery and the inspection of a chosen Xcode: neither is stopped by a
    // newer load, only when the model goes.
    std::stop_source m_inspectionStop;
    int m_inspections = 0;
    // Counts the user's choices and edits, so the start task can tell whether any came while
    // it discovered.
    quint64 m_userChangeCount = 0;

    // The stored configuration as this editor last loaded or stored it.
    std::optional<RunnerConfiguration> m_baseline;
    // The user changed something since the editor last loaded or stored; values the editor
    // substituted by itself while loading do not count.
    bool m_hasOwnEdits = false;
    // Inside this editor's own store call: its change notices are no other writer's.
    bool m_isWritingToStore = false;
    // The store's write error this editor shows, to clear it once the store has written.
    std::optional<QString> m_shownWriteError;
};
