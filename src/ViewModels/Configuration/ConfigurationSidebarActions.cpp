/*
 * Carries out the sidebar's commands on stored configurations by reading the store's snapshot
 * afresh on every call, asking the saving object whether the editor holds a draft and which saved
 * id it edits, and handing every visible result to the host: loading a configuration, starting a
 * draft, showing a name or an error. Nothing is cached between calls, so each method sees the
 * store as it is at that moment. Names, copies and removals are written through the saving object,
 * while activation goes straight to the store.
 */
#include "ViewModels/Configuration/ConfigurationSidebarActions.h"

#include "Models/NameRules.h"
#include "Services/ConfigurationStore.h"
#include "ViewModels/Configuration/ConfigurationEditorHost.h"
#include "ViewModels/Configuration/ConfigurationEditorTexts.h"
#include "ViewModels/Configuration/ConfigurationSaving.h"

ConfigurationSidebarActions::ConfigurationSidebarActions(ConfigurationStore *store,
                                                         ConfigurationSaving *saving,
                                                         ConfigurationEditorHost *host)
    : m_store(store)
    , m_saving(saving)
    , m_host(host)
{ }

ConfigurationList ConfigurationSidebarActions::savedConfigurations() const
{
    return m_store->snapshot().configurations;
}

std::optional<QUuid> ConfigurationSidebarActions::activeConfigurationID() const
{
    return m_store->snapshot().activeConfigurationID;
}

std::optional<RunnerConfiguration> ConfigurationSidebarActions::savedConfiguration(
        const QUuid &id) const
{
    // A linear search of the current snapshot; an id that is no longer stored yields none, and the
    // callers treat that as nothing to do.
    for (const RunnerConfiguration &configuration : m_store->snapshot().configurations) {
        if (configuration.id == id)
            return configuration;
    }
    return std::nullopt;
}

void ConfigurationSidebarActions::select(const ConfigurationSidebarItem &item)
{
    // Choosing the draft while a draft is already under edit keeps that draft, so its unsaved
    // values are not replaced by a fresh one.
    if (item.isDraft()) {
        if (!m_saving->isDraft())
            m_host->newDraft();
        return;
    }
    // Choosing the configuration already under edit does nothing. savedID is set here because
    // isDraft was false.
    if (item.savedID != m_saving->savedConfigurationID())
        selectSavedConfiguration(*item.savedID);
}

void ConfigurationSidebarActions::selectSavedConfiguration(const QUuid &id)
{
    // An id that has left the store, for example one deleted meanwhile, leaves the editor as it
    // is.
    if (const std::optional<RunnerConfiguration> configuration = savedConfiguration(id))
        m_host->load(*configuration);
}

void ConfigurationSidebarActions::rename(const QString &newName)
{
    // This runs before the name is checked, so it happens for a refused name too.
    m_saving->noteUserChoice();
    QString trimmed = newName.trimmed();
    // A refused name changes nothing: the header keeps showing the name that stands.
    if (const auto checked = NameRules::checkNewName(trimmed, NameRules::Subject::configuration);
        !checked) {
        m_host->showErrorMessage(checked.error().description());
        return;
    }
    // A draft shows the trimmed text, blank included, and writes nothing. Only a saved
    // configuration falls back to the default text and stores the name.
    if (m_saving->isDraft()) {
        m_host->showName(trimmed);
        return;
    }
    if (trimmed.isEmpty())
        trimmed = ConfigurationEditorTexts::fallbackName();
    m_host->showName(trimmed);
    m_saving->storeName(trimmed);
}

void ConfigurationSidebarActions::duplicate()
{
    // Clears any standing error first, so a message shown afterwards belongs to this attempt.
    m_host->showErrorMessage(std::nullopt);
    const ConfigurationFormValues form = m_host->formValues();
    // The copy is built from the editor's current values, unsaved edits included, not from the
    // stored ones. Its name is made unique against every stored name.
    const std::expected<RunnerConfiguration, ConfigurationEditorError> copy
            = form.configuration(QUuid::createUuid(),
                                 uniqueCopyName(form.effectiveName()),
                                 QDateTime::currentDateTimeUtc());
    if (!copy) {
        m_host->showErrorMessage(copy.error().description());
        return;
    }
    // The editor loads the configuration that storeCopy returns before the write error is shown,
    // so any error appears with the copy already under edit.
    m_host->load(m_saving->storeCopy(*copy));
    m_saving->showPendingWriteError();
}

QString ConfigurationSidebarActions::uniqueCopyName(const QString &base) const
{
    QStringList names;
    for (const RunnerConfiguration &configuration : m_store->snapshot().configurations)
        names << configuration.name;
    return ConfigurationEditorTexts::uniqueCopyName(base, names);
}

void ConfigurationSidebarActions::makeActive(const std::optional<QUuid> &id)
{
    // Four cases leave the active configuration unchanged: no id, the id that is already active,
    // an id that is not stored, or a stored destination that cannot run.
    if (!id)
        return;
    const std::optional<RunnerConfiguration> active = m_store->activeConfiguration();
    if (active && active->id == *id)
        return;
    const std::optional<RunnerConfiguration> configuration = savedConfiguration(*id);
    if (!configuration || !configuration->destination.isRunnable())
        return;
    m_store->activateConfiguration(*id);
}

void ConfigurationSidebarActions::deleteConfiguration(const RunnerConfiguration &configuration)
{
    // Compared before the removal, so the decision rests on what was under edit when the delete
    // began.
    const bool wasUnderEdit = m_saving->savedConfigurationID() == configuration.id;
    m_saving->removeFromStore(configuration.id);
    if (!wasUnderEdit)
        return;
    // The fallback order is the active configuration, then the first stored one in store order,
    // then a new draft. For example, deleting the edited configuration while another one is active
    // loads that active one.
    std::optional<RunnerConfiguration> next = m_store->activeConfiguration();
    if (!next && !m_store->snapshot().configurations.isEmpty())
        next = m_store->snapshot().configurations.first();
    if (next)
        m_host->load(*next);
    else
        m_host->newDraft();
}
