#pragma once

#include "Models/RunnerConfiguration.h"
#include "ViewModels/Configuration/ConfigurationEditorError.h"
#include "ViewModels/Configuration/ConfigurationEditorSnapshot.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

class ConfigurationStore;
class ConfigurationToolchainChoices;
struct ConfigurationDraft;

// What the editor's form tells beyond its own values: whether they can be stored, the name they
// are stored under, the configuration they make and the summaries under the form's sections.
// Reads the typed values, the choices and the store afresh on every question, and must not
// outlive them.
class ConfigurationFormValues
{
public:
    // isDraft: the form edits a configuration that was never stored.
    ConfigurationFormValues(const ConfigurationDraft &draft,
                            const ConfigurationToolchainChoices &choices,
                            ConfigurationStore &store,
                            bool isDraft);

    const ConfigurationDraft &draft() const { return m_draft; }

    bool canSave() const;
    bool hasUnavailableDestination() const;
    // "<scheme> — <destination>", or empty while either is missing.
    QString suggestedName() const;
    bool usesSuggestedName() const;
    // The name that is stored: the trimmed name, else the suggestion for a draft, else
    // "Untitled Configuration".
    QString effectiveName() const;

    // The configuration the form makes under the id, name and creation date given. A simulator
    // the store has invalidated is refused, unless it is only to be compared.
    [[nodiscard]] std::expected<RunnerConfiguration, ConfigurationEditorError> configuration(
            const QUuid &id,
            const QString &name,
            const QDateTime &createdAt,
            bool refuseInvalidatedSimulator = true) const;
    // What the form is compared with the store on; none while it makes no configuration. An
    // invalidated simulator still compares: it shows as unavailable, not as changed.
    std::optional<ConfigurationEditorSnapshot> snapshot(const QUuid &id,
                                                        const QDateTime &createdAt) const;

    QString destinationSummary() const;
    QString launchOptionsSummary() const;
    QString inheritedLaunchSettingsSummary() const;
    QString signingSummary() const;

private:
    const ConfigurationDraft &m_draft;
    const ConfigurationToolchainChoices &m_choices;
    ConfigurationStore &m_store;
    bool m_isDraft;
};
