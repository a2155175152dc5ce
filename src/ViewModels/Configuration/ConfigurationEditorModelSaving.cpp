// Validation, saving, the save state, the autosave and the summaries.

#include "ConfigurationEditorModel.h"
#include "Models/NameRules.h"
#include "Services/ConfigurationStore.h"
#include "ViewModels/Configuration/ConfigurationChangeMerge.h"
#include "ViewModels/Configuration/ConfigurationEditorTexts.h"
#include "ViewModels/Configuration/LaunchOptionsText.h"

// Decides whether the editor's form can become a configuration, builds it, compares it with the
// stored one to give the save state, and writes it to the store. save checks the name and builds
// the configuration, refusing an invalidated simulator. When the stored configuration has moved
// away from the baseline it merges, then stores and moves the baseline, destination entry,
// selection and name to what the store returned. autosaveIfNeeded calls save only for a saved
// configuration with unsaved changes of the user's own. storeTypedEdits writes typed values over
// the baseline when the choices cannot complete a form. Every store write goes through
// saveToStore, and persistence state changes show or clear the store's write error.
bool ConfigurationEditorModel::canSave() const
{
    // Every choice must be present, the destination usable and loading finished; an empty scheme
    // or build configuration counts as missing.
    return selectedXcode() && selectedContainer() && !selectedScheme().isEmpty()
            && selectedDestination() && !hasUnavailableDestination()
            && !selectedBuildConfiguration().isEmpty() && !isLoading();
}

// True when the selected destination cannot run, or is a simulator the store holds an invalidation
// message for; with no destination it is false, so canSave fails on the missing destination
// instead.
bool ConfigurationEditorModel::hasUnavailableDestination() const
{
    const std::optional<RunDestination> destination = selectedDestination();
    if (!destination)
        return false;
    if (!destination->isRunnable())
        return true;
    return destination->kind() == RunDestinationKind::simulator
            && m_store->simulatorDestinationInvalidationMessage(destination->identifier)
                       .has_value();
}

// Scheme and destination name joined by an em dash: scheme "App" with destination "iPhone 15"
// gives "App — iPhone 15"; empty until both are chosen.
QString ConfigurationEditorModel::suggestedName() const
{
    const std::optional<RunDestination> destination = selectedDestination();
    const QString scheme = selectedScheme();
    if (scheme.isEmpty() || !destination)
        return {};
    return scheme + QStringLiteral(" \u2014 ") + destination->name;
}

// Only a draft whose name is blank after trimming takes the suggested name; a stored configuration
// never does.
bool ConfigurationEditorModel::usesSuggestedName() const
{
    return isDraft() && m_draft.name.trimmed().isEmpty();
}

// A typed name wins after trimming. A blank draft takes the suggestion, which is itself empty
// before scheme and destination are chosen. A blank stored configuration gets the fallback name.
QString ConfigurationEditorModel::effectiveName() const
{
    const QString trimmed = m_draft.name.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (usesSuggestedName())
        return suggestedName();
    return ConfigurationEditorTexts::fallbackName();
}

// The form as it would be saved: passes true, so a selected simulator's invalidation message
// reaches the draft's configuration.
std::expected<RunnerConfiguration, ConfigurationEditorError>
ConfigurationEditorModel::makeConfiguration(const QUuid &id,
                                            const QString &name,
                                            const QDateTime &createdAt) const
{
    return buildConfiguration(id, name, createdAt, true);
}

std::expected<RunnerConfiguration, ConfigurationEditorError>
ConfigurationEditorModel::buildConfiguration(const QUuid &id,
                                             const QString &name,
                                             const QDateTime &createdAt,
                                             bool refuseInvalidatedSimulator) const
{
    // Stays empty unless refusing is asked for and the destination is a simulator; then it holds
    // the store's message, if it has one.
    std::optional<QString> invalidation;
    const std::optional<RunDestination> destination = selectedDestination();
    if (refuseInvalidatedSimulator && destination
        && destination->kind() == RunDestinationKind::simulator)
        invalidation = m_store->simulatorDestinationInvalidationMessage(destination->identifier);
    return m_draft.configuration(*m_choices, id, name, createdAt, invalidation);
}

QStringList ConfigurationEditorModel::additionalLaunchArguments() const
{
    return m_draft.additionalLaunchArguments();
}

std::expected<QMap<QString, QString>, ConfigurationEditorError>
ConfigurationEditorModel::environmentOverrides(const QString &text)
{
    return LaunchOptionsText::environmentOverrides(text);
}

// None when the form cannot yet make a configuration; saveState then reports unsaved changes and
// autosave does nothing.
std::optional<ConfigurationEditorSnapshot> ConfigurationEditorModel::editorSnapshot() const
{
    // An invalidated simulator can still be compared: it shows as unavailable, not as changed.
    const auto configuration = buildConfiguration(m_draftID, effectiveName(), m_createdAt, false);
    if (!configuration)
        return std::nullopt;
    return ConfigurationEditorSnapshot::of(*configuration);
}

// Checked in order: no stored configuration is a draft; a pending store write, or a form that
// differs from the stored one or cannot be compared, is unsaved changes; otherwise active or
// saved, depending on whether the active configuration is selected.
ConfigurationSaveState ConfigurationEditorModel::saveState() const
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

// m_isWritingToStore is raised only for the store's save call; the configuration the store returns
// is what callers use afterwards, in place of the one passed in.
RunnerConfiguration ConfigurationEditorModel::saveToStore(const RunnerConfiguration &configuration,
                                                          bool activate)
{
    m_isWritingToStore = true;
    const RunnerConfiguration stored = m_store->save(configuration, activate);
    m_isWritingToStore = false;
    return stored;
}

// Returns the stored configuration, or none after setting the error message when the name or the
// form is refused; any earlier error is cleared first.
std::optional<RunnerConfiguration> ConfigurationEditorModel::save(bool makeActive)
{
    setErrorMessage(std::nullopt);
    const QString name = effectiveName();
    // A name typed into a form (onboarding's setup) is checked here as a rename would check it;
    // a name that is already stored stays as it is.
    if (!m_baseline || m_baseline->name != name) {
        // The name rules run only for a new configuration or a changed name.
        if (const auto checked = NameRules::checkNewName(name, NameRules::Subject::configuration);
            !checked) {
            setErrorMessage(checked.error().description());
            return std::nullopt;
        }
    }
    std::expected<RunnerConfiguration, ConfigurationEditorError> built
            = makeConfiguration(m_draftID, name, m_createdAt);
    if (!built) {
        setErrorMessage(built.error().description());
        return std::nullopt;
    }
    // Someone else changed this configuration since we read it: store only what we changed.
    const std::optional<RunnerConfiguration> current = storedConfiguration();
    if (m_baseline && current && *current != *m_baseline)
        built = mergingEditorChanges(*current, *built, *m_baseline);

    const RunnerConfiguration stored = saveToStore(*built, makeActive);
    // Baseline, destination entry, selection and name all follow the stored result rather than the
    // built one, so a merged value is what the editor compares against next.
    setBaseline(stored);
    refreshDestinationEntry(stored);
    setSelectedSavedConfigurationID(stored.id);
    assignName(stored.name);
    // What was stored holds another writer's values beside ours: show them.
    const std::optional<ConfigurationEditorSnapshot> snapshot = editorSnapshot();
    if (snapshot && *snapshot != ConfigurationEditorSnapshot::of(stored))
        load(stored);
    // A write the store still holds pending shows its error even though the configuration was
    // returned.
    showPendingWriteError();
    return stored;
}

// Replaces the listed destination with the same id by the stored one when they differ, sets the
// whole list back and reselects it; nothing changes when no entry matches or it is already equal.
void ConfigurationEditorModel::refreshDestinationEntry(const RunnerConfiguration &stored)
{
    const QString id = stored.destination.id();
    QList<RunDestination> destinations = m_choices->destinations();
    for (qsizetype index = 0; index < destinations.size(); ++index) {
        if (destinations.at(index).id() != id)
            continue;
        if (destinations.at(index) == stored.destination)
            return;
        destinations[index] = stored.destination;
        m_choices->setDestinations(std::move(destinations));
        m_choices->setSelectedDestinationID(id);
        return;
    }
}

void ConfigurationEditorModel::autosaveIfNeeded()
{
    // Returns early for a draft, while loading, or when the form cannot be saved or compared; save
    // reports its own errors through the error message, so its result is dropped.
    if (isDraft() || isLoading() || !canSave() || !editorSnapshot())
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

void ConfigurationEditorModel::storeTypedEdits()
{
    // The editor leaves while its toolchain choices still load, so the form cannot make a whole
    // configuration: what was typed goes over the stored configuration's own choices instead of
    // being lost. A choice changed meanwhile waits, as the autosave would have made it wait.
    if (isDraft() || !m_hasOwnEdits || !m_baseline)
        return;
    const std::optional<RunnerConfiguration> current = storedConfiguration();
    if (!current)
        return;
    // A changed name that fails the name rules falls back to the baseline's name rather than
    // blocking the write.
    QString name = effectiveName();
    if (name != m_baseline->name
        && !NameRules::checkNewName(name, NameRules::Subject::configuration))
        name = m_baseline->name;
    const std::expected<RunnerConfiguration, ConfigurationEditorError> typed
            = m_draft.typedOver(*m_baseline, name);
    if (!typed)
        return;
    const RunnerConfiguration merged = mergingEditorChanges(*current, *typed, *m_baseline);
    // Compared by snapshot, so nothing is written when the typed values add nothing to what is
    // stored.
    if (ConfigurationEditorSnapshot::of(merged) == ConfigurationEditorSnapshot::of(*current))
        return;
    // The baseline follows what was stored, keeping the edits still waiting for the choices.
    m_baseline = saveToStore(merged, false);
}

// Shows the store's last write error only while a write is pending and never for a draft;
// m_shownWriteError remembers it so persistenceStateChanged can clear just that message.
void ConfigurationEditorModel::showPendingWriteError()
{
    const std::optional<PrivateFiles::WriteError> error = m_store->lastWriteError();
    if (!m_store->hasPendingPersistence() || !error || isDraft())
        return;
    const QString message = error->description();
    setErrorMessage(message);
    m_shownWriteError = message;
}

void ConfigurationEditorModel::persistenceStateChanged()
{
    Q_EMIT changed();
    if (m_store->hasPendingPersistence()) {
        showPendingWriteError();
    } else if (m_shownWriteError && m_errorMessage == m_shownWriteError) {
        setErrorMessage(std::nullopt);
    }
}

QString ConfigurationEditorModel::destinationSummary() const
{
    return ConfigurationEditorTexts::destinationSummary(selectedDestination(),
                                                        hasUnavailableDestination());
}

QString ConfigurationEditorModel::launchOptionsSummary() const
{
    return m_draft.launchOptionsSummary(selectedDestination());
}

// Passes the scheme's settings whether or not inheriting is on; the text returns the disabled
// message when the switch is off.
QString ConfigurationEditorModel::inheritedLaunchSettingsSummary() const
{
    return ConfigurationEditorTexts::inheritedLaunchSettingsSummary(
            m_draft.inheritsSchemeLaunchSettings, inheritedLaunchSettings());
}

QString ConfigurationEditorModel::signingSummary() const
{
    return ConfigurationEditorTexts::signingSummary(selectedXcode(),
                                                    m_draft.allowProvisioningUpdates);
}
