/*
 * Converts between a stored RunnerConfiguration and the form's texts and toggles. of() fills the
 * form. configuration() checks the toolchain choices, builds a fresh configuration and hands it to
 * typedOver(), which parses and checks the typed launch options and lays them over it. The summary
 * uses the same argument and simulator helpers, so it matches what would be stored.
 */
#include "ViewModels/Configuration/ConfigurationDraft.h"

#include "Services/LaunchInputRules.h"
#include "ViewModels/Configuration/ConfigurationEditorTexts.h"
#include "ViewModels/Configuration/ConfigurationToolchainChoices.h"
#include "ViewModels/Configuration/LaunchOptionsText.h"

ConfigurationDraft ConfigurationDraft::of(const RunnerConfiguration &configuration)
{
    ConfigurationDraft draft;
    draft.name = configuration.name;
    draft.inheritsSchemeLaunchSettings = configuration.inheritsSchemeLaunchSettings;
    // Arguments and environment are rendered by LaunchOptionsText, whose parsers read them back in
    // typedOver.
    draft.additionalArgumentsText
            = LaunchOptionsText::argumentsText(configuration.additionalLaunchArguments);
    draft.environmentOverridesText
            = LaunchOptionsText::environmentText(configuration.environmentOverrides);
    draft.allowProvisioningUpdates = configuration.allowProvisioningUpdates;
    // A stored flag on a non-simulator destination shows as off, so the toggle never appears on
    // where it cannot apply.
    draft.uninstallSimulatorAppBeforeRun
            = configuration.destination.kind() == RunDestinationKind::simulator
            && configuration.uninstallSimulatorAppBeforeRun;
    return draft;
}

std::expected<RunnerConfiguration, ConfigurationEditorError> ConfigurationDraft::configuration(
        const ConfigurationToolchainChoices &choices,
        const QUuid &id,
        const QString &name,
        const QDateTime &createdAt,
        const std::optional<QString> &simulatorInvalidation) const
{
    const std::optional<XcodeInstallation> xcode = choices.selectedXcode();
    const std::optional<ProjectContainer> container = choices.selectedContainer();
    const std::optional<RunDestination> destination = choices.selectedDestination();
    // Missing choices are checked first: with no scheme and an invalidated simulator, the error
    // returned is incompleteSelection.
    if (!xcode || !container || !destination || choices.selectedScheme().isEmpty())
        return std::unexpected(ConfigurationEditorError::incompleteSelection());
    if (simulatorInvalidation)
        return std::unexpected(
                ConfigurationEditorError::invalidatedSimulator(*simulatorInvalidation));
    // Built fresh, so only the choices, the id and the creation date passed in come along;
    // everything typed is added by typedOver.
    RunnerConfiguration configuration;
    configuration.id = id;
    configuration.xcode = *xcode;
    configuration.container = *container;
    configuration.scheme = choices.selectedScheme();
    configuration.destination = *destination;
    configuration.buildConfiguration = choices.selectedBuildConfiguration();
    configuration.createdAt = createdAt;
    return typedOver(std::move(configuration), name);
}

std::expected<RunnerConfiguration, ConfigurationEditorError> ConfigurationDraft::typedOver(
        RunnerConfiguration stored, const QString &name) const
{
    // The environment is parsed before the arguments are checked, so when both are bad its line
    // error is the one returned.
    const auto environment = LaunchOptionsText::environmentOverrides(environmentOverridesText);
    if (!environment)
        return std::unexpected(environment.error());
    const QStringList arguments = additionalLaunchArguments();
    if (const auto checked = LaunchInputRules::checkLaunchArguments(arguments); !checked)
        return std::unexpected(
                ConfigurationEditorError::launchInput(checked.error().description()));

    stored.name = name;
    stored.inheritsSchemeLaunchSettings = inheritsSchemeLaunchSettings;
    stored.additionalLaunchArguments = arguments;
    stored.environmentOverrides = *environment;
    stored.allowProvisioningUpdates = allowProvisioningUpdates;
    // Judged by the stored destination, so a device destination stores false whatever the toggle
    // says.
    stored.uninstallSimulatorAppBeforeRun = removesSimulatorApp(stored.destination);
    // Stamped in UTC on every call, including calls that change no value.
    stored.updatedAt = QDateTime::currentDateTimeUtc();
    return stored;
}

QStringList ConfigurationDraft::additionalLaunchArguments() const
{
    return LaunchOptionsText::launchArguments(additionalArgumentsText);
}

bool ConfigurationDraft::removesSimulatorApp(const std::optional<RunDestination> &destination) const
{
    return destination && destination->kind() == RunDestinationKind::simulator
            && uninstallSimulatorAppBeforeRun;
}

QString ConfigurationDraft::launchOptionsSummary(
        const std::optional<RunDestination> &destination) const
{
    ConfigurationEditorTexts::LaunchOptions options;
    options.inheritsSchemeLaunchSettings = inheritsSchemeLaunchSettings;
    options.argumentCount = additionalLaunchArguments().size();
    // Environment text that does not parse leaves variableCount as the options start it, so the
    // summary is still produced.
    if (const auto environment = LaunchOptionsText::environmentOverrides(environmentOverridesText))
        options.variableCount = environment->size();
    options.removesSimulatorApp = removesSimulatorApp(destination);
    return ConfigurationEditorTexts::launchOptionsSummary(options);
}
