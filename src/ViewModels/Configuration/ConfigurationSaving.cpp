#include "ViewModels/Configuration/ConfigurationSaving.h"

#include "Models/NameRules.h"
#include "Services/ConfigurationStore.h"
#include "ViewModels/Configuration/ConfigurationChangeMerge.h"
#include "ViewModels/Configuration/ConfigurationDraft.h"
#include "ViewModels/Configuration/ConfigurationEditorHost.h"

#include <QTimer>

ConfigurationSaving::ConfigurationSaving(ConfigurationStore *store,
                                         ConfigurationEditorHost *host,
                                         QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_host(host)
    , m_draftID(QUuid::createUuid())
    , m_createdAt(QDateTime::currentDateTimeUtc())
{
    if (const std::optional<RunnerConfiguration> active = m_store->activeConfiguration())
        m_savedConfigurationID = active->id;
    connect(m_store,
            &ConfigurationStore::snapshotChanged,
            this,
            &ConfigurationSaving::storeChanged);
    connect(m_store,
            &ConfigurationStore::persistenceStateChanged,
            this,
            &ConfigurationSaving::persistenceStateChanged);
}

std::optional<RunnerConfiguration> ConfigurationSaving::storedConfiguration() const
{
    if (!m_savedConfigurationID)
        return std::nullopt;
    for (const RunnerConfiguration &configuration : m_store->snapshot().configurations) {
        if (configuration.id == *m_savedConfigurationID)
            return configuration;
    }
    return std::nullopt;
}

bool ConfigurationSaving::isActiveConfigurationSelected() const
{
    const std::optional<RunnerConfiguration> active = m_store->activeConfiguration();
    return m_savedConfigurationID && active && active->id == *m_savedConfigurationID;
}

void ConfigurationSaving::setSavedConfigurationID(std::optional<QUuid> id)
{
    m_savedConfigurationID = std::move(id);
    Q_EMIT changed();
}

void ConfigurationSaving::editDraft()
{
    setSavedConfigurationID(std::nullopt);
    m_draftID = QUuid::createUuid();
    m_createdAt = QDateTime::currentDateTimeUtc();
    setBaseline(std::nullopt);
}

void ConfigurationSaving::editSaved(const RunnerConfiguration &configuration)
{
    setSavedConfigurationID(configuration.id);
    m_draftID = configuration.id;
    m_createdAt = configuration.createdAt;
    setBaseline(configuration);
}

void ConfigurationSaving::setBaseline(std::optional<RunnerConfiguration> configuration)
{
    m_baseline = std::move(configuration);
    m_hasOwnEdits = false;
}

void ConfigurationSaving::noteUserEdit()
{
    ++m_userChangeCount;
    m_hasOwnEdits = true;
}

void ConfigurationSaving::noteUserChoice()
{
    ++m_userChangeCount;
}

std::optional<ConfigurationEditorSnapshot> ConfigurationSaving::editorSnapshot() const
{
    return m_host->formValues().snapshot(m_draftID, m_createdAt);
}

ConfigurationSaveState ConfigurationSaving::saveState() const
{
    const std::optional<RunnerConfiguration> stored = storedConfiguration();
    if (!stored)
        return ConfigurationSaveState::draft;
    // A configuration the store could not write is not saved, whatever the editor shows.
    if (m_store->hasPendingPersistence())
        return ConfigurationSaveState::unsavedChanges;
    const std::optional<ConfigurationEditorSnapshot> snapshot = editorSnapshot();
    if (!snapshot || *snapshot != ConfigurationEditorSnapshot::of(*stored))
        return ConfigurationSaveState::unsavedChanges;
    return isActiveConfigurationSelected() ? ConfigurationSaveState::active
                                           : ConfigurationSaveState::saved;
}

RunnerConfiguration ConfigurationSaving::saveToStore(const RunnerConfiguration &configuration,
                                                     bool activate)
{
    m_isWritingToStore = true;
    const RunnerConfiguration stored = m_store->save(configuration, activate);
    m_isWritingToStore = false;
    return stored;
}

std::optional<RunnerConfiguration> ConfigurationSaving::save(bool makeActive)
{
    m_host->showErrorMessage(std::nullopt);
    const ConfigurationFormValues form = m_host->formValues();
    const QString name = form.effectiveName();
    // A name typed into a form (onboarding's setup) is checked here as a rename would check it;
    // a name that is already stored stays as it is.
    if (!m_baseline || m_baseline->name != name) {
        if (const auto checked = NameRules::checkNewName(name, NameRules::Subject::configuration);
            !checked) {
            m_host->showErrorMessage(checked.error().description());
            return std::nullopt;
        }
    }
    std::expected<RunnerConfiguration, ConfigurationEditorError> built
            = form.configuration(m_draftID, name, m_createdAt);
    if (!built) {
        m_host->showErrorMessage(built.error().description());
        return std::nullopt;
    }
    // Someone else changed this configuration since we read it: store only what we changed.
    const std::optional<RunnerConfiguration> current = storedConfiguration();
    if (m_baseline && current && *current != *m_baseline)
        built = mergingEditorChanges(*current, *built, *m_baseline);

    const RunnerConfiguration stored = saveToStore(*built, makeActive);
    setBaseline(stored);
    m_host->refreshDestinationEntry(stored);
    setSavedConfigurationID(stored.id);
    m_host->showName(stored.name);
    // What was stored holds another writer's values beside ours: show them.
    const std::optional<ConfigurationEditorSnapshot> snapshot = editorSnapshot();
    if (snapshot && *snapshot != ConfigurationEditorSnapshot::of(stored))
        m_host->load(stored);
    showPendingWriteError();
    return stored;
}

void ConfigurationSaving::storeName(const QString &name)
{
    std::optional<RunnerConfiguration> stored = storedConfiguration();
    if (!stored || stored->name == name)
        return;
    stored->name = name;
    stored->updatedAt = QDateTime::currentDateTimeUtc();
    const RunnerConfiguration renamed = saveToStore(*stored, false);
    if (m_baseline)
        m_baseline->name = renamed.name;
    m_host->refreshDestinationEntry(renamed);
    showPendingWriteError();
}

RunnerConfiguration ConfigurationSaving::storeCopy(const RunnerConfiguration &copy)
{
    const RunnerConfiguration stored = saveToStore(copy, false);
    if (m_autosaveTimer)
        m_autosaveTimer->stop();
    return stored;
}

void ConfigurationSaving::removeFromStore(const QUuid &id)
{
    m_isWritingToStore = true;
    m_store->removeConfiguration(id);
    m_isWritingToStore = false;
}

void ConfigurationSaving::startAutosave()
{
    m_autosaveTimer = new QTimer(this);
    m_autosaveTimer->setObjectName(QStringLiteral("autosaveDebounce"));
    m_autosaveTimer->setSingleShot(true);
    m_autosaveTimer->setInterval(autosaveDelayMilliseconds);
    connect(m_autosaveTimer, &QTimer::timeout, this, &ConfigurationSaving::autosaveIfNeeded);
}

void ConfigurationSaving::restartAutosave()
{
    if (m_autosaveTimer)
        m_autosaveTimer->start();
}

void ConfigurationSaving::flushPendingSave()
{
    if (!m_autosaveTimer || !m_autosaveTimer->isActive())
        return;
    m_autosaveTimer->stop();
    if (m_host->isLoading())
        storeTypedEdits();
    else
        autosaveIfNeeded();
}

void ConfigurationSaving::autosaveIfNeeded()
{
    if (isDraft() || m_host->isLoading() || !m_host->formValues().canSave() || !editorSnapshot())
        return;
    if (saveState() != ConfigurationSaveState::unsavedChanges)
        return;
    // Values the editor put in by itself while loading (a scheme no longer listed, say) wait
    // for the user's save or next edit: opening a configuration never rewrites it.
    if (!m_hasOwnEdits)
        return;
    const std::optional<RunnerConfiguration> stored = save(false);
    Q_UNUSED(stored);
}

void ConfigurationSaving::storeTypedEdits()
{
    // The editor leaves while its toolchain choices still load, so the form cannot make a whole
    // configuration: what was typed goes over the stored configuration's own choices instead of
    // being lost. A choice changed meanwhile waits, as the autosave would have made it wait.
    if (isDraft() || !m_hasOwnEdits || !m_baseline)
        return;
    const std::optional<RunnerConfiguration> current = storedConfiguration();
    if (!current)
        return;
    const ConfigurationFormValues form = m_host->formValues();
    QString name = form.effectiveName();
    if (name != m_baseline->name
        && !NameRules::checkNewName(name, NameRules::Subject::configuration))
        name = m_baseline->name;
    const std::expected<RunnerConfiguration, ConfigurationEditorError> typed
            = form.draft().typedOver(*m_baseline, name);
    if (!typed)
        return;
    const RunnerConfiguration merged = mergingEditorChanges(*current, *typed, *m_baseline);
    if (ConfigurationEditorSnapshot::of(merged) == ConfigurationEditorSnapshot::of(*current))
        return;
    // The baseline follows what was stored, keeping the edits still waiting for the choices.
    m_baseline = saveToStore(merged, false);
}

void ConfigurationSaving::storeChanged()
{
    Q_EMIT changed();
    if (m_isWritingToStore)
        return;
    if (m_savedConfigurationID && !storedConfiguration()) {
        keepRemovedAsDraft();
        return;
    }
    if (!m_baseline)
        return;
    // Another writer (the socket, onboarding, another editor) changed the configuration under
    // edit. Without edits of our own we show what is stored now instead of writing our stale
    // copy back over it; with edits, the next save puts only ours on top of theirs.
    const std::optional<RunnerConfiguration> stored = storedConfiguration();
    if (!stored || *stored == *m_baseline || m_hasOwnEdits)
        return;
    m_host->load(*stored);
}

void ConfigurationSaving::keepRemovedAsDraft()
{
    // An agent or the command-line tool deleted what the user is looking at, perhaps typing into.
    // Edits of a configuration that is gone can be saved nowhere: left as they were, the autosave
    // would quietly drop them. As a draft under the same id the form keeps every value, says it is
    // not saved, and the user's save stores it again.
    if (m_autosaveTimer)
        m_autosaveTimer->stop();
    m_savedConfigurationID.reset();
    setBaseline(std::nullopt);
    Q_EMIT changed();
    Q_EMIT removedElsewhere();
}

void ConfigurationSaving::showPendingWriteError()
{
    const std::optional<PrivateFiles::WriteError> error = m_store->lastWriteError();
    if (!m_store->hasPendingPersistence() || !error || isDraft())
        return;
    const QString message = error->description();
    m_host->showErrorMessage(message);
    m_shownWriteError = message;
}

void ConfigurationSaving::persistenceStateChanged()
{
    Q_EMIT changed();
    if (m_store->hasPendingPersistence()) {
        showPendingWriteError();
    } else if (m_shownWriteError && m_host->errorMessage() == m_shownWriteError) {
        m_host->showErrorMessage(std::nullopt);
    }
}
