// The user's choices and the actions on a configuration as a whole.

#include "ConfigurationEditorModel.h"
#include "Models/NameRules.h"
#include "Services/ConfigurationStore.h"
#include "ViewModels/Configuration/ConfigurationEditorTexts.h"

#include <QTimer>

#include <algorithm>

void ConfigurationEditorModel::chooseXcode()
{
    // The choice reports whether it changed anything, and only a change counts as the user's edit,
    // so a cancelled or repeated choice leaves the autosave alone.
    if (m_choices->chooseXcode())
        noteUserEdit();
}

void ConfigurationEditorModel::selectXcode(const QString &id)
{
    if (m_choices->selectXcode(id))
        noteUserEdit();
}

void ConfigurationEditorModel::chooseProject()
{
    if (m_choices->chooseProject())
        noteUserEdit();
}

void ConfigurationEditorModel::selectContainer(const QString &id)
{
    if (m_choices->selectContainer(id))
        noteUserEdit();
}

void ConfigurationEditorModel::selectScheme(const QString &scheme)
{
    if (m_choices->selectScheme(scheme))
        noteUserEdit();
}

void ConfigurationEditorModel::selectDestination(const QString &id)
{
    // A refused or unchanged destination returns before anything is noted, so the uninstall flag
    // below is reconsidered only after a real change.
    if (!m_choices->selectDestination(id))
        return;
    noteUserEdit();
    const std::optional<RunDestination> destination = selectedDestination();
    // With no destination, or one that is not a simulator, the flag is forced off: moving from a
    // simulator with the flag on to a device clears it.
    if (!destination || destination->kind() != RunDestinationKind::simulator)
        assignUninstallSimulatorAppBeforeRun(false);
}

void ConfigurationEditorModel::select(const ConfigurationSidebarItem &item)
{
    // The draft entry opens a new draft only while a saved configuration is under edit; picking it
    // while the draft is shown keeps what was typed.
    if (item.isDraft()) {
        if (m_selectedSavedConfigurationID)
            newDraft();
        return;
    }
    // Picking the configuration already under edit does nothing, so the form is not reloaded over
    // the user's edits.
    if (item.savedID != m_selectedSavedConfigurationID)
        selectSavedConfiguration(*item.savedID);
}

void ConfigurationEditorModel::selectSavedConfiguration(const QUuid &id)
{
    // An id no longer in the store's snapshot loads nothing, and the form keeps what it shows.
    for (const RunnerConfiguration &configuration : m_store->snapshot().configurations) {
        if (configuration.id == id) {
            load(configuration);
            return;
        }
    }
}

void ConfigurationEditorModel::rename(const QString &newName)
{
    // Counted before the check, so a refused rename still counts as a user change.
    ++m_userChangeCount;
    QString trimmed = newName.trimmed();
    // A refused name changes nothing: the header keeps showing the name that stands.
    if (const auto checked = NameRules::checkNewName(trimmed, NameRules::Subject::configuration);
        !checked) {
        setErrorMessage(checked.error().description());
        return;
    }
    // A draft takes the trimmed name as it is, even empty: nothing is written to the store here.
    if (isDraft()) {
        assignName(trimmed);
        return;
    }
    // A stored configuration gets the fallback name rather than an empty one.
    if (trimmed.isEmpty())
        trimmed = ConfigurationEditorTexts::fallbackName();
    assignName(trimmed);
    std::optional<RunnerConfiguration> stored = storedConfiguration();
    // With no stored copy, or the same name already stored, there is nothing to write.
    if (!stored || stored->name == trimmed)
        return;
    stored->name = trimmed;
    stored->updatedAt = QDateTime::currentDateTimeUtc();
    const RunnerConfiguration renamed = saveToStore(*stored, false);
    // Only the name was stored: the editor's other edits stay its own and unsaved.
    if (m_baseline)
        m_baseline->name = renamed.name;
    refreshDestinationEntry(renamed);
    showPendingWriteError();
}

void ConfigurationEditorModel::duplicate()
{
    setErrorMessage(std::nullopt);
    // The copy gets a fresh id and a name that differs from every stored name, built from the name
    // the form would use.
    const QUuid id = QUuid::createUuid();
    const std::expected<RunnerConfiguration, ConfigurationEditorError> copy = makeConfiguration(
            id, uniqueCopyName(effectiveName()), QDateTime::currentDateTimeUtc());
    if (!copy) {
        setErrorMessage(copy.error().description());
        return;
    }
    const RunnerConfiguration stored = saveToStore(*copy, false);
    // The edits went into the copy: the original keeps what it had, nothing is left to store.
    m_autosaveTimer->stop();
    load(stored);
    showPendingWriteError();
}

QString ConfigurationEditorModel::uniqueCopyName(const QString &base) const
{
    QStringList names;
    for (const RunnerConfiguration &configuration : m_store->snapshot().configurations)
        names << configuration.name;
    return ConfigurationEditorTexts::uniqueCopyName(base, names);
}

void ConfigurationEditorModel::makeActive(const std::optional<QUuid> &id)
{
    // No id means there is nothing to activate.
    if (!id)
        return;
    const std::optional<RunnerConfiguration> active = m_store->activeConfiguration();
    if (active && active->id == *id)
        return;
    const QList<RunnerConfiguration> &configurations = m_store->snapshot().configurations;
    const auto it = std::find_if(configurations.cbegin(),
                                 configurations.cend(),
                                 [&](const RunnerConfiguration &c) { return c.id == *id; });
    // An id the store does not hold, or one whose destination cannot run, is not made active.
    if (it == configurations.cend() || !it->destination.isRunnable())
        return;
    m_store->activateConfiguration(*id);
}

void ConfigurationEditorModel::deleteConfiguration(const RunnerConfiguration &configuration)
{
    // Checked before the removal, because the removal changes what the store holds.
    const bool wasUnderEdit = m_selectedSavedConfigurationID == configuration.id;
    m_store->removeConfiguration(configuration.id);
    if (!wasUnderEdit)
        return;
    // The store's active configuration is shown next, else its first one, else a new draft when
    // the store is empty.
    std::optional<RunnerConfiguration> next = m_store->activeConfiguration();
    if (!next && !m_store->snapshot().configurations.isEmpty())
        next = m_store->snapshot().configurations.first();
    if (next)
        load(*next);
    else
        newDraft();
}
