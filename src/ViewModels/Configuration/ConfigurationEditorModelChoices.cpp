// The user's choices and the actions on a configuration as a whole.

#include "ConfigurationEditorModel.h"
#include "Models/NameRules.h"
#include "Models/StandardOrder.h"
#include "Services/ConfigurationStore.h"
#include "ViewModels/Configuration/ConfigurationEditorTexts.h"

#include <QTimer>

#include <algorithm>

void ConfigurationEditorModel::chooseXcode()
{
    // A picker that returns nothing, as on cancel, changes nothing: no edit, no load.
    const std::optional<QUrl> application = m_services.chooseXcodeApplication();
    if (!application)
        return;
    noteUserEdit();
    setLoading(true);
    setErrorMessage(std::nullopt);
    // The stop token is taken after replaceLoad(), and the coroutine's task is not awaited, so
    // chooseXcode() returns while the inspection runs.
    replaceLoad();
    runChooseXcode(Self(this), *application, m_inspectionStop.get_token());
}

QCoro::Task<> ConfigurationEditorModel::runChooseXcode(Self self,
                                                       QUrl application,
                                                       std::stop_token stopToken)
{
    // Self is tested before the start and after each await; when it tests false the coroutine ends
    // at once and no member is reached through it.
    if (!self)
        co_return;
    // m_inspections counts running inspections; the decrement happens only when both awaits have
    // returned with the model still there.
    ++self->m_inspections;
    QCoro::Task<std::optional<QString>> current
            = self->m_services.currentDeveloperDirectory(stopToken);
    // The current developer directory is fetched first, because the inspection of the chosen
    // application takes it as an input.
    std::optional<QString> currentDeveloperDirectory = co_await std::move(current);
    if (!self)
        co_return;
    QCoro::Task<std::optional<XcodeInstallation>> inspection
            = self->m_services.installation(application, currentDeveloperDirectory, stopToken);
    const std::optional<XcodeInstallation> installation = co_await std::move(inspection);
    if (!self)
        co_return;
    --self->m_inspections;
    // Once the inspection has answered its result applies, even when a newer load started
    // meanwhile: the user chose this installation after everything that was running then.
    if (!installation) {
        // A failed inspection settles the loading state and shows the message; the list and the
        // selection stay as they were.
        self->settleLoading();
        self->setErrorMessage(
                QStringLiteral("That application does not contain a complete Xcode developer "
                               "directory."));
        co_return;
    }
    // An installation already listed under the same id is only selected; a new one is added before
    // it is selected.
    if (!std::any_of(self->m_xcodes.cbegin(),
                     self->m_xcodes.cend(),
                     [&](const XcodeInstallation &x) { return x.id() == installation->id(); })) {
        QList<XcodeInstallation> xcodes = self->m_xcodes;
        xcodes << *installation;
        // The comparator swaps its arguments, so the list sorts by display name in the reverse of
        // StandardOrder: if StandardOrder puts A before B, the list reads B, A. Being stable, it
        // keeps the existing order of equal names.
        std::stable_sort(xcodes.begin(),
                         xcodes.end(),
                         [](const XcodeInstallation &a, const XcodeInstallation &b) {
                             return StandardOrder::lessThan(b.displayName(), a.displayName());
                         });
        self->setXcodes(std::move(xcodes));
    }
    // Loading is switched off before reloadSchemes(), which then loads the schemes of the newly
    // selected installation.
    self->setSelectedXcodeID(installation->id());
    self->setLoading(false);
    self->reloadSchemes();
}

void ConfigurationEditorModel::selectXcode(const QString &id)
{
    // The same id is neither an edit nor a reason to reload the schemes.
    if (m_selectedXcodeID == id)
        return;
    noteUserEdit();
    setSelectedXcodeID(id);
    reloadSchemes();
}

void ConfigurationEditorModel::chooseProject()
{
    const std::optional<QUrl> location = m_services.chooseProjectContainer();
    if (!location)
        return;
    // A failed discovery shows its description and returns before noteUserEdit(), leaving the
    // former containers and selection in place.
    const std::expected<QList<ProjectContainer>, ProjectDiscoveryError> found
            = m_services.discoverContainers(*location);
    if (!found) {
        setErrorMessage(found.error().description());
        return;
    }
    noteUserEdit();
    setContainers(*found);
    // The first container found is selected, or none when the list is empty; the scheme and
    // destination are cleared because they belonged to the former container.
    setSelectedContainerID(found->isEmpty() ? QString() : found->first().id());
    setSelectedScheme(QString());
    setSelectedDestinationID(QString());
    setErrorMessage(std::nullopt);
    reloadSchemes();
}

void ConfigurationEditorModel::selectContainer(const QString &id)
{
    // The same id returns early; a different one clears the scheme and destination, which came
    // from the former container's lists, before the schemes reload.
    if (m_selectedContainerID == id)
        return;
    noteUserEdit();
    setSelectedContainerID(id);
    setSelectedScheme(QString());
    setSelectedDestinationID(QString());
    reloadSchemes();
}

void ConfigurationEditorModel::selectScheme(const QString &scheme)
{
    // A new scheme clears the destination before reloading, so the old scheme's destination is not
    // kept with the new list.
    if (m_selectedScheme == scheme)
        return;
    noteUserEdit();
    setSelectedScheme(scheme);
    setSelectedDestinationID(QString());
    reloadDestinations();
}

void ConfigurationEditorModel::selectDestination(const QString &id)
{
    if (m_selectedDestinationID == id)
        return;
    noteUserEdit();
    setSelectedDestinationID(id);
    const std::optional<RunDestination> destination = selectedDestination();
    // Only a simulator keeps the uninstall flag; any other destination, or none, turns it off.
    if (!destination || destination->kind() != RunDestinationKind::simulator)
        assignUninstallSimulatorAppBeforeRun(false);
}

void ConfigurationEditorModel::select(const ConfigurationSidebarItem &item)
{
    if (item.isDraft()) {
        // From a saved configuration the draft entry opens a new draft; from the draft itself it
        // does nothing.
        if (m_selectedSavedConfigurationID)
            newDraft();
        return;
    }
    if (item.savedID != m_selectedSavedConfigurationID)
        selectSavedConfiguration(*item.savedID);
}

void ConfigurationEditorModel::selectSavedConfiguration(const QUuid &id)
{
    // The configuration is looked up by id in the store's current snapshot; an unknown id is
    // ignored.
    for (const RunnerConfiguration &configuration : m_store->snapshot().configurations) {
        if (configuration.id == id) {
            load(configuration);
            return;
        }
    }
}

void ConfigurationEditorModel::rename(const QString &newName)
{
    // The change is counted even when the name is refused below.
    ++m_userChangeCount;
    QString trimmed = newName.trimmed();
    // A refused name changes nothing: the header keeps showing the name that stands.
    if (const auto checked = NameRules::checkNewName(trimmed, NameRules::Subject::configuration);
        !checked) {
        setErrorMessage(checked.error().description());
        return;
    }
    if (isDraft()) {
        assignName(trimmed);
        return;
    }
    // An empty name is replaced with the fallback text only for a stored configuration, never for
    // a draft.
    if (trimmed.isEmpty())
        trimmed = ConfigurationEditorTexts::fallbackName();
    assignName(trimmed);
    std::optional<RunnerConfiguration> stored = storedConfiguration();
    // The store is written only when the stored name actually differs from the trimmed one.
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
    // The copy takes the form's current values under a new id and a copy name built from
    // effectiveName().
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
    // Every stored name is passed on, so the copy's name is unlike any of them.
    for (const RunnerConfiguration &configuration : m_store->snapshot().configurations)
        names << configuration.name;
    return ConfigurationEditorTexts::uniqueCopyName(base, names);
}

void ConfigurationEditorModel::makeActive(const std::optional<QUuid> &id)
{
    if (!id)
        return;
    const std::optional<RunnerConfiguration> active = m_store->activeConfiguration();
    // Activating the configuration that is already active writes nothing.
    if (active && active->id == *id)
        return;
    const QList<RunnerConfiguration> &configurations = m_store->snapshot().configurations;
    const auto it = std::find_if(configurations.cbegin(),
                                 configurations.cend(),
                                 [&](const RunnerConfiguration &c) { return c.id == *id; });
    // Only a configuration found in the store whose destination is runnable becomes active.
    if (it == configurations.cend() || !it->destination.isRunnable())
        return;
    m_store->activateConfiguration(*id);
}

void ConfigurationEditorModel::deleteConfiguration(const RunnerConfiguration &configuration)
{
    // The comparison is made before the removal, which changes the store's contents.
    const bool wasUnderEdit = m_selectedSavedConfigurationID == configuration.id;
    m_store->removeConfiguration(configuration.id);
    if (!wasUnderEdit)
        return;
    // Falls back from the active configuration to the first stored one, and to a new draft once
    // none is left.
    std::optional<RunnerConfiguration> next = m_store->activeConfiguration();
    if (!next && !m_store->snapshot().configurations.isEmpty())
        next = m_store->snapshot().configurations.first();
    if (next)
        load(*next);
    else
        newDraft();
}
