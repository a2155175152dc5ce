#include "ConfigurationEditorModel.h"

#include "Services/ConfigurationStore.h"
#include "ViewModels/Configuration/ConfigurationEditorTexts.h"

#include <QPointer>

#include <QCoro/QCoroFuture>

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
    connect(m_saving, &ConfigurationSaving::removedElsewhere, this, [this] {
        // A form still awaiting its configuration showed none of it: discovery loads another.
        if (m_isAwaitingConfiguration)
            return;
        // The removal may have ended an edit (a name being typed): the user typing on and
        // pressing Return for that name must not store the removed configuration again.
        m_draftAwaitsTheUser = true;
        showErrorMessage(ConfigurationEditorTexts::removedElsewhere());
    });
    m_isAwaitingConfiguration = m_saving->savedConfigurationID().has_value();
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

void ConfigurationEditorModel::stopAwaitingConfiguration()
{
    assign(m_isAwaitingConfiguration, false);
}

void ConfigurationEditorModel::setSelectedBuildConfiguration(const QString &buildConfiguration)
{
    if (m_isAwaitingConfiguration)
        return;
    m_saving->noteUserEdit();
    const bool changes = buildConfiguration != m_choices->selectedBuildConfiguration();
    m_choices->setSelectedBuildConfiguration(buildConfiguration);
    if (changes)
        noteUserAct();
}

void ConfigurationEditorModel::noteUserAct()
{
    if (m_draftAwaitsTheUser)
        assign(m_draftAwaitsTheUser, false);
}

void ConfigurationEditorModel::rename(const QString &newName)
{
    const QString before = m_draft.name;
    m_sidebar.rename(newName);
    if (m_draft.name != before)
        noteUserAct();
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
    // The configuration the form awaits is always shown, whatever the user did to the stored
    // ones meanwhile (a rename, another one made active).
    if (m_isAwaitingConfiguration || m_saving->userChangeCount() == m_changesBeforeDiscovery) {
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
    m_draftAwaitsTheUser = false;
    stopAwaitingConfiguration();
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

    m_draftAwaitsTheUser = false;
    stopAwaitingConfiguration();
    m_saving->editSaved(configuration);
    showDraft(ConfigurationDraft::of(configuration));
    m_choices->showStored(configuration);
    showErrorMessage(std::nullopt);

    m_choices->reloadSchemes();
}

ConfigurationSaveState ConfigurationEditorModel::saveState() const
{
    if (m_isAwaitingConfiguration && m_saving->storedConfiguration()
        && !m_store->hasPendingPersistence())
        return isActiveConfigurationSelected() ? ConfigurationSaveState::active
                                               : ConfigurationSaveState::saved;
    return m_saving->saveState();
}

QCoro::Task<std::optional<RunnerConfiguration>> ConfigurationEditorModel::saveToDisk(
        bool makeActive)
{
    const QPointer<ConfigurationEditorModel> self(this);
    const std::optional<RunnerConfiguration> stored = save(makeActive);
    if (!stored)
        co_return std::nullopt;
    // Named first: g++ 12 destroys a temporary awaited in place twice.
    QFuture<std::optional<PrivateFiles::WriteError>> written = m_store->written();
    // The store tells of a failure (and the editor shows it) before those awaiting it resume.
    const std::optional<PrivateFiles::WriteError> failure = co_await written;
    if (!self || failure)
        co_return std::nullopt;
    co_return stored;
}

void ConfigurationEditorModel::selectDestination(const QString &id)
{
    if (m_isAwaitingConfiguration || !m_choices->selectDestination(id))
        return;
    m_saving->noteUserEdit();
    noteUserAct();
    const std::optional<RunDestination> destination = selectedDestination();
    if (!destination || destination->kind() != RunDestinationKind::simulator)
        assign(m_draft.uninstallSimulatorAppBeforeRun, false);
}
