#pragma once

#include "Models/ConfigurationList.h"
#include "Models/LaunchSettings.h"
#include "Models/ProjectContainer.h"
#include "Models/RunDestination.h"
#include "Models/RunnerConfiguration.h"
#include "Models/XcodeInstallation.h"
#include "ViewModels/Configuration/ConfigurationDefaultAction.h"
#include "ViewModels/Configuration/ConfigurationDraft.h"
#include "ViewModels/Configuration/ConfigurationEditorError.h"
#include "ViewModels/Configuration/ConfigurationEditorHost.h"
#include "ViewModels/Configuration/ConfigurationEditorServices.h"
#include "ViewModels/Configuration/ConfigurationEditorSnapshot.h"
#include "ViewModels/Configuration/ConfigurationFormValues.h"
#include "ViewModels/Configuration/ConfigurationSaveState.h"
#include "ViewModels/Configuration/ConfigurationSaving.h"
#include "ViewModels/Configuration/ConfigurationSidebarActions.h"
#include "ViewModels/Configuration/ConfigurationSidebarItem.h"
#include "ViewModels/Configuration/ConfigurationToolchainChoices.h"
#include "ViewModels/Configuration/LaunchOptionsText.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

class ConfigurationStore;

// The editing model of one run configuration, behind the configuration window and onboarding's
// setup step (each has its own). It holds one configuration under edit, an unsaved draft or a
// copy of a saved one: what the user typed and toggled (a ConfigurationDraft) and what they chose
// from the toolchain's lists (its ConfigurationToolchainChoices, with the queries behind them).
// What those values tell beyond themselves is a ConfigurationFormValues; how they reach the store
// (the baseline, the 500 ms autosave, the flush before leaving, the write error) is its
// ConfigurationSaving; what the sidebar does with whole configurations is its
// ConfigurationSidebarActions.
//
// Every assignment to a published property (equal values included), every change of the choices
// and every change of the store sends changed(): views redraw on it and the autosave's debounce
// restarts on it. destinationsChanged() is sent only when the destinations change value.
//
// Main thread only; needs no display.
class ConfigurationEditorModel : public QObject, private ConfigurationEditorHost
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
    Q_PROPERTY(bool isAwaitingConfiguration READ isAwaitingConfiguration NOTIFY changed)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY changed)

public:
    // Takes the store's active configuration as the one under edit (its id only: nothing is
    // loaded before start()) and follows the store. The store must outlive the model.
    explicit ConfigurationEditorModel(ConfigurationStore *store,
                                      ConfigurationEditorServices services
                                      = ConfigurationEditorServices::standard(),
                                      QObject *parent = nullptr);
    // Stores what is pending, then stops the running load, interrupting its query.
    ~ConfigurationEditorModel() override;

    static constexpr int autosaveDelayMilliseconds = ConfigurationSaving::autosaveDelayMilliseconds;

    ConfigurationStore *store() const { return m_store; }
    // The lists chosen from and the loads behind them; the model's for its whole life.
    const ConfigurationToolchainChoices *choices() const { return m_choices; }

    // Published state.
    std::optional<QUuid> selectedSavedConfigurationID() const
    {
        return m_saving->savedConfigurationID();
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
    bool isLoading() const override { return m_choices->isLoading(); }
    // The saved configuration under edit is not shown yet: from construction until start()'s
    // discovery loads it (or the user picks another one or a new draft), the form holds none of
    // its values. Meanwhile the form takes no edit and no choice: one made on the empty form
    // would land in a configuration nobody chose to change, or make one nobody asked for.
    bool isAwaitingConfiguration() const { return m_isAwaitingConfiguration; }
    std::optional<QString> errorMessage() const override { return m_errorMessage; }

    // The user's plain edits: assignments with no effect beyond the change notices, which let
    // the autosave store a saved configuration. Like the choices, refused while the form awaits
    // its configuration.
    void setName(const QString &name) { edit(&ConfigurationDraft::name, name); }
    void setSelectedBuildConfiguration(const QString &buildConfiguration);
    void setInheritsSchemeLaunchSettings(bool inherits)
    {
        edit(&ConfigurationDraft::inheritsSchemeLaunchSettings, inherits);
    }
    void setAdditionalArgumentsText(const QString &text)
    {
        edit(&ConfigurationDraft::additionalArgumentsText, text);
    }
    void setEnvironmentOverridesText(const QString &text)
    {
        edit(&ConfigurationDraft::environmentOverridesText, text);
    }
    void setAllowProvisioningUpdates(bool allow)
    {
        edit(&ConfigurationDraft::allowProvisioningUpdates, allow);
    }
    void setUninstallSimulatorAppBeforeRun(bool uninstall)
    {
        edit(&ConfigurationDraft::uninstallSimulatorAppBeforeRun, uninstall);
    }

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
    bool isDraft() const { return m_saving->isDraft(); }
    ConfigurationSidebarItem sidebarItem() const
    {
        return ConfigurationSidebarItem{selectedSavedConfigurationID()};
    }
    bool isActiveConfigurationSelected() const { return m_saving->isActiveConfigurationSelected(); }
    // The store's configurations in its order, and its active one, as they are now.
    ConfigurationList savedConfigurations() const { return m_sidebar.savedConfigurations(); }
    std::optional<QUuid> activeConfigurationID() const { return m_sidebar.activeConfigurationID(); }
    std::optional<RunnerConfiguration> savedConfiguration(const QUuid &id) const
    {
        return m_sidebar.savedConfiguration(id);
    }

    // State and loading.
    // Once per model: starts the autosave and discovers the Xcode installations, then loads the
    // active configuration or a new draft. Only when the user opened another configuration or
    // a new draft meanwhile, or typed into the draft that was shown, does theirs stay.
    void start();
    // An empty draft on the first installation; starts no load.
    void newDraft() override;
    // The saved configuration at once, as stored, then its choices from the toolchain.
    void load(const RunnerConfiguration &configuration) override;
    // Destinations of the selected scheme.
    void reloadDestinations() { m_choices->reloadDestinations(); }

    // The user's choices: each one that changes something is an edit.
    void chooseXcode() { choose(&ConfigurationToolchainChoices::chooseXcode); }
    void selectXcode(const QString &id) { choose(&ConfigurationToolchainChoices::selectXcode, id); }
    void chooseProject() { choose(&ConfigurationToolchainChoices::chooseProject); }
    void selectContainer(const QString &id)
    {
        choose(&ConfigurationToolchainChoices::selectContainer, id);
    }
    void selectScheme(const QString &scheme)
    {
        choose(&ConfigurationToolchainChoices::selectScheme, scheme);
    }
    // Removing the app before a run is kept only for a simulator.
    void selectDestination(const QString &id);
    // The sidebar's, on whole configurations: see ConfigurationSidebarActions.
    void select(const ConfigurationSidebarItem &item) { m_sidebar.select(item); }
    void selectSavedConfiguration(const QUuid &id) { m_sidebar.selectSavedConfiguration(id); }
    void rename(const QString &newName);
    void duplicate() { m_sidebar.duplicate(); }
    void makeActive(const std::optional<QUuid> &id) { m_sidebar.makeActive(id); }
    void deleteConfiguration(const RunnerConfiguration &configuration)
    {
        m_sidebar.deleteConfiguration(configuration);
    }

    // Validation: see ConfigurationFormValues.
    bool canSave() const { return formValues().canSave(); }
    // What Return does where no field takes it: see ConfigurationDefaultAction.
    ConfigurationDefaultAction defaultAction() const
    {
        return ConfigurationDefaultAction::derive(isDraft(), canSave(), m_draftAwaitsTheUser);
    }
    // The user acted in the form: a click anywhere in its window (the view tells), or a change
    // of one of its values (the model sees those itself). A draft left by another writer's
    // removal takes Return again from then on.
    void noteUserAct();
    // A draft left by another writer's removal that the user has not acted in yet: keys still
    // arriving were typed for what the removal ended.
    bool awaitsTheUser() const { return m_draftAwaitsTheUser; }
    bool hasUnavailableDestination() const { return formValues().hasUnavailableDestination(); }
    QString suggestedName() const { return formValues().suggestedName(); }
    bool usesSuggestedName() const { return formValues().usesSuggestedName(); }
    QString effectiveName() const { return formValues().effectiveName(); }
    QStringList additionalLaunchArguments() const { return m_draft.additionalLaunchArguments(); }
    [[nodiscard]] static std::expected<QMap<QString, QString>, ConfigurationEditorError>
    environmentOverrides(const QString &text)
    {
        return LaunchOptionsText::environmentOverrides(text);
    }

    // Saving and the save state: see ConfigurationSaving.
    std::optional<ConfigurationEditorSnapshot> editorSnapshot() const
    {
        return m_saving->editorSnapshot();
    }
    // While the form awaits its configuration nothing is edited: the state is the stored one's.
    ConfigurationSaveState saveState() const;
    std::optional<RunnerConfiguration> save(bool makeActive) { return m_saving->save(makeActive); }
    // save(), then the store's write awaited without holding the loop, for whoever must not go on
    // before the configuration is on disk (a run, onboarding's next page): the configuration as
    // stored once it is written; none when it could not be stored or written (the editor then
    // shows why) or the editor went meanwhile.
    QCoro::Task<std::optional<RunnerConfiguration>> saveToDisk(bool makeActive);
    // Stores at once what the autosave would store when its delay ends: called before the editor
    // leaves the configuration (another one, a draft, a closed window, its end, the quit), so
    // that no typed edit is lost.
    void flushPendingSave() { m_saving->flushPendingSave(); }
    void refreshDestinationEntry(const RunnerConfiguration &stored) override
    {
        m_choices->refreshDestination(stored.destination);
    }

    // Summaries under the form's sections.
    QString destinationSummary() const { return formValues().destinationSummary(); }
    QString launchOptionsSummary() const { return formValues().launchOptionsSummary(); }
    QString inheritedLaunchSettingsSummary() const
    {
        return formValues().inheritedLaunchSettingsSummary();
    }
    QString signingSummary() const { return formValues().signingSummary(); }

Q_SIGNALS:
    // Every assignment to a published property, equal values included, every change of the
    // choices and every change of the store.
    void changed();
    // The destinations changed value.
    void destinationsChanged();

private:
    template<typename T>
    void assign(T &field, T value)
    {
        field = std::move(value);
        Q_EMIT changed();
    }
    // The user's edit of a typed value: the autosave may store it.
    template<typename T>
    void edit(T ConfigurationDraft::*field, T value)
    {
        if (m_isAwaitingConfiguration)
            return;
        m_saving->noteUserEdit();
        const bool changes = m_draft.*field != value;
        assign(m_draft.*field, std::move(value));
        if (changes)
            noteUserAct();
    }
    // The user's choice in one of the lists: an edit when it changed something.
    template<typename... Arguments>
    void choose(bool (ConfigurationToolchainChoices::*choice)(const Arguments &...),
                const Arguments &...arguments)
    {
        if (!m_isAwaitingConfiguration && (m_choices->*choice)(arguments...)) {
            m_saving->noteUserEdit();
            noteUserAct();
        }
    }
    // The form shows the configuration under edit from now on.
    void stopAwaitingConfiguration();
    // Each value assigned and announced on its own.
    void showDraft(const ConfigurationDraft &draft);

    ConfigurationFormValues formValues() const override;
    void showErrorMessage(std::optional<QString> message) override;
    void showName(QString name) override { assign(m_draft.name, std::move(name)); }

    // The discovery start() began has listed the installations: the active configuration or a
    // new draft is loaded, unless the form already shows what the user chose meanwhile.
    void installationsDiscovered();

    ConfigurationStore *m_store = nullptr;
    ConfigurationToolchainChoices *m_choices;
    ConfigurationSaving *m_saving;
    ConfigurationSidebarActions m_sidebar;

    // The name and launch options as the user typed and toggled them.
    ConfigurationDraft m_draft;
    std::optional<QString> m_errorMessage;

    bool m_didStart = false;
    bool m_isAwaitingConfiguration = false;
    // Another writer removed the configuration the form showed, and the user has not acted in
    // the form since: keys still arriving were typed for what the removal ended.
    bool m_draftAwaitsTheUser = false;
    // The user's changes as start() began discovering.
    quint64 m_changesBeforeDiscovery = 0;
};
