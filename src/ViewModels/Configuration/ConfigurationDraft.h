#pragma once

#include "Models/RunDestination.h"
#include "Models/RunnerConfiguration.h"
#include "ViewModels/Configuration/ConfigurationEditorError.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <expected>
#include <optional>

class ConfigurationToolchainChoices;

// What the user types and toggles for a configuration under edit, beside what is chosen from the
// toolchain: its name and launch options, as the form shows them.
struct ConfigurationDraft
{
    QString name;
    bool inheritsSchemeLaunchSettings = true;
    QString additionalArgumentsText;
    QString environmentOverridesText;
    bool allowProvisioningUpdates = false;
    bool uninstallSimulatorAppBeforeRun = false;

    bool operator==(const ConfigurationDraft &) const = default;

    // What the form shows of a stored configuration.
    static ConfigurationDraft of(const RunnerConfiguration &configuration);

    // The configuration these values and the choices make, under the id, name and creation date
    // given and updated now. Refused while a choice is missing, when the chosen simulator was
    // invalidated (simulatorInvalidation says why) or the environment text does not parse.
    [[nodiscard]] std::expected<RunnerConfiguration, ConfigurationEditorError> configuration(
            const ConfigurationToolchainChoices &choices,
            const QUuid &id,
            const QString &name,
            const QDateTime &createdAt,
            const std::optional<QString> &simulatorInvalidation) const;

    // What the user typed and toggled, put over a stored configuration whose toolchain choices
    // stay as they are: what the form can store while its choices are still loading. Refused as
    // configuration() refuses it when the environment text does not parse or an argument cannot
    // reach a child whole.
    [[nodiscard]] std::expected<RunnerConfiguration, ConfigurationEditorError> typedOver(
            RunnerConfiguration stored, const QString &name) const;

    QStringList additionalLaunchArguments() const;
    // Removing the app before a run applies to a simulator only.
    bool removesSimulatorApp(const std::optional<RunDestination> &destination) const;
    QString launchOptionsSummary(const std::optional<RunDestination> &destination) const;
};
