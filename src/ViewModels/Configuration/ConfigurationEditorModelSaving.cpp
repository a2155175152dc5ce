// Validation, saving, the save state, the autosave and the summaries.

#include "ConfigurationEditorModel.h"
#include "Models/NameRules.h"
#include "Services/ConfigurationStore.h"
#include "Services/LaunchInputRules.h"
#include "ViewModels/Configuration/ConfigurationChangeMerge.h"
#include "ViewModels/Configuration/ConfigurationEditorTexts.h"
#include "ViewModels/Configuration/LaunchOptionsText.h"

namespace {

bool isSimulator(const std::optional<RunDestination> &destination)
{
    return destination && destination->kind() == RunDestinationKind::simulator;
}

} // namespace

bool ConfigurationEditorModel::canSave() const
{
    return selectedXcode() && selectedContainer() && !m_selectedScheme.isEmpty()
            && selectedDestination() && !hasUnavailableDestination()
            && !m_selectedBuildConfiguration.isEmpty() && !m_isLoading;
}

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

QString ConfigurationEditorModel::suggestedName() const
{
    const std::optional<RunDestination> destination = selectedDestination();
    if (m_selectedScheme.isEmpty() || !destination)
        return {};
    return m_selectedScheme + QStringLiteral(" \u2014 ") + destination->name;
}

bool ConfigurationEditorModel::usesSuggestedName() const
{
    return isDraft() && m_name.trimmed().isEmpty();
}

QString ConfigurationEditorModel::effectiveName() const
{
    const QString trimmed = m_name.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (usesSuggestedName())
        return suggestedName();
    return ConfigurationEditorTexts::fallbackName();
}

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
    const std::optional<XcodeInstallation> xcode = selectedXcode();
    const std::optional<ProjectContainer> container = selectedContainer();
    const std::optional<RunDestination> destination = selectedDestination();
    if (!xcode || !container || !destination || m_selectedScheme.isEmpty())
        return std::unexpected(ConfigurationEditorError::incompleteSelection());
    if (refuseInvalidatedSimulator && destination->kind() == RunDestinationKind::simulator) {
        if (const std::optional<QString> invalidation
            = m_store->simulatorDestinationInvalidationMessage(destination->identifier))
            return std::unexpected(ConfigurationEditorError::invalidatedSimulator(*invalidation));
    }
    const auto environment = environmentOverrides(m_environmentOverridesText);
    if (!environment)
        return std::unexpected(environment.error());
    const QStringList arguments = additionalLaunchArguments();
    if (const auto checked = LaunchInputRules::checkLaunchArguments(arguments); !checked)
        return std::unexpected(
                ConfigurationEditorError::launchInput(checked.error().description()));

    RunnerConfiguration configuration;
    configuration.id = id;
    configuration.name = name;
    configuration.xcode = *xcode;
    configuration.container = *container;
    configuration.scheme = m_selectedScheme;
    configuration.destination = *destination;
    configuration.buildConfiguration = m_selectedBuildConfiguration;
    configuration.inheritsSchemeLaunchSettings = m_inheritsSchemeLaunchSettings;
    configuration.additionalLaunchArguments = arguments;
    configuration.environmentOverrides = *environment;
    configuration.allowProvisioningUpdates = m_allowProvisioningUpdates;
    configuration.uninstallSimulatorAppBeforeRun
            = isSimulator(destination) && m_uninstallSimulatorAppBeforeRun;
    configuration.createdAt = createdAt;
    configuration.updatedAt = QDateTime::currentDateTimeUtc();
    return configuration;
}

QStringList ConfigurationEditorModel::additionalLaunchArguments() const
{
    return LaunchOptionsText::launchArguments(m_additionalArgumentsText);
}

std::expected<QMap<QString, QString>, ConfigurationEditorError>
ConfigurationEditorModel::environmentOverrides(const QString &text)
{
    return LaunchOptionsText::environmentOverrides(text);
}

std::optional<ConfigurationEditorSnapshot> ConfigurationEditorModel::editorSnapshot() const
{
    // An invalidated simulator can still be compared: it shows as unavailable, not as changed.
    const auto configuration = buildConfiguration(m_draftID, effectiveName(), m_createdAt, false);
    if (!configuration)
        return std::nullopt;
    return ConfigurationEditorSnapshot::of(*configuration);
}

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

RunnerConfiguration ConfigurationEditorModel::saveToStore(const RunnerConfiguration &configuration,
                                                          bool activate)
{
    m_isWritingToStore = true;
    const RunnerConfiguration stored = m_store->save(configuration, activate);
    m_isWritingToStore = false;
    return stored;
}

std::optional<RunnerConfiguration> ConfigurationEditorModel::save(bool makeActive)
{
    setErrorMessage(std::nullopt);
    const QString name = effectiveName();
    // A name typed into a form (onboarding's setup) is checked here as a rename would check it;
    // a name that is already stored stays as it is.
    if (!m_baseline || m_baseline->name != name) {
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
    setBaseline(stored);
    refreshDestinationEntry(stored);
    setSelectedSavedConfigurationID(stored.id);
    assignName(stored.name);
    // What was stored holds another writer's values beside ours: show them.
    const std::optional<ConfigurationEditorSnapshot> snapshot = editorSnapshot();
    if (snapshot && *snapshot != ConfigurationEditorSnapshot::of(stored))
        load(stored);
    showPendingWriteError();
    return stored;
}

void ConfigurationEditorModel::refreshDestinationEntry(const RunnerConfiguration &stored)
{
    const QString id = stored.destination.id();
    for (qsizetype index = 0; index < m_destinations.size(); ++index) {
        if (m_destinations.at(index).id() != id)
            continue;
        if (m_destinations.at(index) == stored.destination)
            return;
        QList<RunDestination> destinations = m_destinations;
        destinations[index] = stored.destination;
        setDestinations(std::move(destinations));
        setSelectedDestinationID(id);
        return;
    }
}

void ConfigurationEditorModel::autosaveIfNeeded()
{
    if (isDraft() || m_isLoading || !canSave() || !editorSnapshot())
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
    ConfigurationEditorTexts::LaunchOptions options;
    options.inheritsSchemeLaunchSettings = m_inheritsSchemeLaunchSettings;
    options.argumentCount = additionalLaunchArguments().size();
    if (const auto environment = environmentOverrides(m_environmentOverridesText))
        options.variableCount = environment->size();
    options.removesSimulatorApp
            = isSimulator(selectedDestination()) && m_uninstallSimulatorAppBeforeRun;
    return ConfigurationEditorTexts::launchOptionsSummary(options);
}

QString ConfigurationEditorModel::inheritedLaunchSettingsSummary() const
{
    return ConfigurationEditorTexts::inheritedLaunchSettingsSummary(m_inheritsSchemeLaunchSettings,
                                                                    m_inheritedLaunchSettings);
}

QString ConfigurationEditorModel::signingSummary() const
{
    return ConfigurationEditorTexts::signingSummary(selectedXcode(), m_allowProvisioningUpdates);
}
