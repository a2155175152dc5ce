#pragma once

#include "Models/LaunchSettings.h"
#include "Models/ProjectContainer.h"
#include "Models/RunDestination.h"
#include "Models/RunnerConfiguration.h"
#include "Models/XcodeInstallation.h"
#include "ViewModels/Configuration/ConfigurationDraft.h"
#include "ViewModels/Configuration/ConfigurationEditorError.h"
#include "ViewModels/Configuration/ConfigurationEditorServices.h"
#include "ViewModels/Configuration/ConfigurationEditorSnapshot.h"
#include "ViewModels/Configuration/ConfigurationSaveState.h"
#include "ViewModels/Configuration/ConfigurationSidebarItem.h"
#include "ViewModels/Configuration/ConfigurationToolchainChoices.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <optional>

class ConfigurationStore;
class QTimer;

// The editing model of one run configuration, behind the configuration window and onboarding's
// setup step (each has its own). It holds one configuration under edit, an unsaved draft or a
// copy of a saved one, and compares itself with the store to tell whether there is anything to
// save; a saved configuration is stored 500 ms after the last change the user made. The lists
// the user chooses from, and the toolchain queries behind them, are its
// ConfigurationToolchainChoices.
//
// Every assignment to a published property (equal values included), every change of the choices
// and every change of the store sends changed(): views redraw on it and the autosave's debounce
// restarts on it. destinationsChanged() is sent only when the destinations change value.
//
// Main thread only; needs no display.
class ConfigurationEditorModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(std::optional<QUuid> selectedSavedConfigurationID READ selectedSavedConfigurationID
                       NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QList<XcodeInstallation> xcodes READ xcodes NOTIFY changed)
    Q_PROPERTY(QString selectedXcodeID READ selectedXcodeID NOTIFY changed)
    Q_PROPERTY(QList<ProjectContainer> containers READ containers NOTIFY changed)
    Q_PROPERTY(QString selectedContainerID READ selectedContainerID NOTIFY changed)
    Q_PROPERTY(QStringList schemes READ schemes NOTIFY changed)
    Q_PROPERTY(QString selectedScheme READ selectedScheme NOTIFY changed)
    Q_PROPERTY(QStringList buildConfigurations READ buildConfigurations NOTIFY changed)
    Q_PROPERTY(QString selectedBuildConfiguration READ selectedBuildConfiguration WRITE
                       setSelectedBuildConfiguration NOTIFY changed)
    Q_PROPERTY(QList<RunDestination> destinations READ destinations NOTIFY destinationsChanged)
    Q_PROPERTY(QString selectedDestinationID READ selectedDestinationID NOTIFY changed)
    Q_PROPERTY(bool inheritsSchemeLaunchSettings READ inheritsSchemeLaunchSettings WRITE
                       setInheritsSchemeLaunchSettings NOTIFY changed)
    Q_PROPERTY(LaunchSettings inheritedLaunchSettings READ inheritedLaunchSettings NOTIFY changed)
    Q_PROPERTY(QString additionalArgumentsText READ additionalArgumentsText WRITE
                       setAdditionalArgumentsText NOTIFY changed)
    Q_PROPERTY(QString environmentOverridesText READ environmentOverridesText WRITE
                       setEnvironmentOverridesText NOTIFY changed)
    Q_PROPERTY(bool allowProvisioningUpdates READ allowProvisioningUpdates WRITE
                       setAllowProvisioningUpdates NOTIFY changed)
    Q_PROPERTY(bool uninstallSimulatorAppBeforeRun READ uninstallSimulatorAppBeforeRun WRITE
                       setUninstallSimulatorAppBeforeRun NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY changed)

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

    // The lists chosen from and the loads behind them; the model's for its whole life.
    const ConfigurationToolchainChoices *choices() const { return m_choices; }

    // Published state.
    std::optional<QUuid> selectedSavedConfigurationID() const
    {
        return m_selectedSavedConfigurationID;
    }
    QString name() const { return m_draft.name; }
    QList<XcodeInstallation> xcodes() const { return m_choices->xcodes(); }
    QString selectedXcodeID() const { return m_choices->selectedXcodeID(); }
    QList<ProjectContainer> containers() const { return m_choices->containers(); }
    QString selectedContainerID() const { return m_choices->selectedContainerID(); }
    QStringList schemes() const { return m_choices->schemes(); }
    QString selectedScheme() const { return m_choices->selectedScheme(); }
    QStringList buildConfigurations() const { return m_choices->buildConfigurations(); }
    QString selectedBuildConfiguration() const { return m_choices->selectedBuildConfiguration(); }
    QList<RunDestination> destinations() const { return m_choices->destinations(); }
    QString selectedDestinationID() const { return m_choices->selectedDestinationID(); }
    bool inheritsSchemeLaunchSettings() const { return m_draft.inheritsSchemeLaunchSettings; }
    LaunchSettings inheritedLaunchSettings() const { return m_choices->inheritedLaunchSettings(); }
    QString additionalArgumentsText() const { return m_draft.additionalArgumentsText; }
    QString environmentOverridesText() const { return m_draft.environmentOverridesText; }
    bool allowProvisioningUpdates() const { return m_draft.allowProvisioningUpdates; }
    bool uninstallSimulatorAppBeforeRun() const { return m_draft.uninstallSimulatorAppBeforeRun; }
    bool isLoading() const { return m_choices->isLoading(); }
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
    std::optional<XcodeInstallation> selectedXcode() const { return m_choices->selectedXcode(); }
    std::optional<ProjectContainer> selectedContainer() const
    {
        return m_choices->selectedContainer();
    }
    std::optional<RunDestination> selectedDestination() const
    {
        return m_choices->selectedDestination();
    }
    bool isDraft() const { return !m_selectedSavedConfigurationID; }
    ConfigurationSidebarItem sidebarItem() const;
    bool isActiveConfigurationSelected() const;
    // The store's configurations in its order, and its active one, as they are now.
    QList<RunnerConfiguration> savedConfigurations() const;
    std::optional<QUuid> activeConfigurationID() const;
    std::optional<RunnerConfiguration> savedConfiguration(const QUuid &id) const;

    // State and loading.
    // Once per model: starts the autosave and discovers the Xcode installations, then loads the
    // active configuration or a new draft, unless the user chose something meanwhile.
    void start();
    // An empty draft on the first installation; starts no load.
    void newDraft();
    // The saved configuration at once, as stored, then its choices from the toolchain.
    void load(const RunnerConfiguration &configuration);
    // Schemes and build configurations, then destinations, of the selected container.
    void reloadSchemes() { m_choices->reloadSchemes(); }
    // Destinations of the selected scheme.
    void reloadDestinations() { m_choices->reloadDestinations(); }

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
    void storeTypedEdits();

    // Summaries under the form's sections.
    QString destinationSummary() const;
    QString launchOptionsSummary() const;
    QString inheritedLaunchSettingsSummary() const;
    QString signingSummary() const;

Q_SIGNALS:
    // Every assignment to a published property, equal values included, every change of the
    // choices and every change of the store.
    void changed();
    // The destinations changed value.
    void destinationsChanged();

private:
    template<typename T>
    void assign(T &field, T value);

    void setSelectedSavedConfigurationID(std::optional<QUuid> id);
    void assignName(QString name);
    void assignInheritsSchemeLaunchSettings(bool inherits);
    void assignAdditionalArgumentsText(QString text);
    void assignEnvironmentOverridesText(QString text);
    void assignAllowProvisioningUpdates(bool allow);
    void assignUninstallSimulatorAppBeforeRun(bool uninstall);
    void setErrorMessage(std::optional<QString> message);

    // The user changed something of the configuration under edit: the autosave may store it.
    void noteUserEdit();
    // The discovery start() began has listed the installations: unless the user chose something
    // meanwhile, the active configuration or a new draft is loaded.
    void installationsDiscovered();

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
    ConfigurationToolchainChoices *m_choices;
    QTimer *m_autosaveTimer = nullptr;

    std::optional<QUuid> m_selectedSavedConfigurationID;
    // The name and launch options as the user typed and toggled them.
    ConfigurationDraft m_draft;
    std::optional<QString> m_errorMessage;

    bool m_didStart = false;
    QUuid m_draftID;
    QDateTime m_createdAt;

    // Counts the user's choices and edits, so the start task can tell whether any came while
    // it discovered.
    quint64 m_userChangeCount = 0;
    // That count as start() began discovering.
    quint64 m_changesBeforeDiscovery = 0;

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
