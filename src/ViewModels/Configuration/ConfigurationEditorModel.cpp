#include "ConfigurationEditorModel.h"

#include "Services/ConfigurationStore.h"

ConfigurationEditorModel::ConfigurationEditorModel(ConfigurationStore *store,
                                                   ConfigurationEditorServices services,
                                                   QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_choices(new ConfigurationToolchainChoices(std::move(services), this))
    , m_saving(new ConfigurationSaving(store, this, this))
    , m_sidebar(store, m_saving, this)
{
    connect(m_choices,
            &ConfigurationToolchainChoices::changed,
            this,
            &ConfigurationEditorModel::changed);
    connect(m_choices,
            &ConfigurationToolchainChoices::destinationsChanged,
            this,
            &ConfigurationEditorModel::destinationsChanged);
    connect(m_choices,
            &ConfigurationToolchainChoices::messageReported,
            this,
            &ConfigurationEditorModel::showErrorMessage);
    connect(m_choices,
            &ConfigurationToolchainChoices::installationsDiscovered,
            this,
            &ConfigurationEditorModel::installationsDiscovered);
    connect(m_saving, &ConfigurationSaving::changed, this, &ConfigurationEditorModel::changed);
}

ConfigurationEditorModel::~ConfigurationEditorModel()
{
    flushPendingSave();
    // The choices stop their loads while everything they report to still stands.
    delete m_choices;
    delete m_saving;
}

ConfigurationFormValues ConfigurationEditorModel::formValues() const
{
    return ConfigurationFormValues(m_draft, *m_choices, *m_store, isDraft());
}

void ConfigurationEditorModel::showErrorMessage(std::optional<QString> message)
{
    assign(m_errorMessage, std::move(message));
}

void ConfigurationEditorModel::showDraft(const ConfigurationDraft &draft)
{
    assign(m_draft.name, draft.name);
    assign(m_draft.inheritsSchemeLaunchSettings, draft.inheritsSchemeLaunchSettings);
    assign(m_draft.additionalArgumentsText, draft.additionalArgumentsText);
    assign(m_draft.environmentOverridesText, draft.environmentOverridesText);
    assign(m_draft.allowProvisioningUpdates, draft.allowProvisioningUpdates);
    assign(m_draft.uninstallSimulatorAppBeforeRun, draft.uninstallSimulatorAppBeforeRun);
}

void ConfigurationEditorModel::setSelectedBuildConfiguration(const QString &buildConfiguration)
{
    m_saving->noteUserEdit();
    m_choices->setSelectedBuildConfiguration(buildConfiguration);
}

void ConfigurationEditorModel::start()
{
    if (m_didStart)
        return;
    m_didStart = true;
    m_saving->startAutosave();
    connect(this,
            &ConfigurationEditorModel::changed,
            m_saving,
            &ConfigurationSaving::restartAutosave);
    m_changesBeforeDiscovery = m_saving->userChangeCount();
    m_choices->discoverInstallations();
}

void ConfigurationEditorModel::installationsDiscovered()
{
    const QList<XcodeInstallation> xcodes = m_choices->xcodes();
    if (m_saving->userChangeCount() == m_changesBeforeDiscovery) {
        if (const std::optional<RunnerConfiguration> active = m_store->activeConfiguration())
            load(*active);
        else
            newDraft();
    } else if (m_choices->selectedXcodeID().isEmpty() && !xcodes.isEmpty()) {
        // The user's choices stay; the draft still needs an installation to list its project.
        m_choices->setSelectedXcodeID(xcodes.first().id());
        if (selectedContainer())
            m_choices->reloadSchemes();
    }
    if (m_choices->xcodes().isEmpty())
        showErrorMessage(
                QStringLiteral("No full Xcode installation was found. Choose Xcode manually."));
}

void ConfigurationEditorModel::newDraft()
{
    flushPendingSave();
    m_saving->noteUserChoice();
    m_choices->abandonLoad();
    m_saving->editDraft();
    showDraft(ConfigurationDraft{});
    m_choices->clearForDraft();
    showErrorMessage(std::nullopt);
}

void ConfigurationEditorModel::load(const RunnerConfiguration &asked)
{
    // Copied first: `asked` may be an element of the store's snapshot, which the pending save
    // replaces; and after it the store may hold a newer copy of the one asked for.
    RunnerConfiguration configuration = asked;
    flushPendingSave();
    if (std::optional<RunnerConfiguration> stored = savedConfiguration(configuration.id))
        configuration = std::move(*stored);
    m_saving->noteUserChoice();
    m_choices->stopLoad();

    m_saving->editSaved(configuration);
    showDraft(ConfigurationDraft::of(configuration));
    m_choices->showStored(configuration);
    showErrorMessage(std::nullopt);

    m_choices->reloadSchemes();
}

void ConfigurationEditorModel::selectDestination(const QString &id)
{
    if (!m_choices->selectDestination(id))
        return;
    m_saving->noteUserEdit();
    const std::optional<RunDestination> destination = selectedDestination();
    if (!destination || destination->kind() != RunDestinationKind::simulator)
        assign(m_draft.uninstallSimulatorAppBeforeRun, false);
}
