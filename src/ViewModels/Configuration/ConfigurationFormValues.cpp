/*
 * Answers the editor's questions about a form from the draft, toolchain choices and store given to
 * the constructor, along with whether the form is a draft. It tells whether the form can be saved,
 * the name it would be saved under, the configuration it would make, the comparison snapshot and
 * the summaries. The rules are the same as in ConfigurationEditorModel's saving code, but they are
 * read through the constructor's arguments rather than the model's members.
 */
#include "ViewModels/Configuration/ConfigurationFormValues.h"

#include "Services/ConfigurationStore.h"
#include "ViewModels/Configuration/ConfigurationDraft.h"
#include "ViewModels/Configuration/ConfigurationEditorTexts.h"
#include "ViewModels/Configuration/ConfigurationToolchainChoices.h"

// isDraft decides whether a blank name takes the suggested name.
ConfigurationFormValues::ConfigurationFormValues(const ConfigurationDraft &draft,
                                                 const ConfigurationToolchainChoices &choices,
                                                 ConfigurationStore &store,
                                                 bool isDraft)
    : m_draft(draft)
    , m_choices(choices)
    , m_store(store)
    , m_isDraft(isDraft)
{ }

bool ConfigurationFormValues::canSave() const
{
    // Saving needs every choice, a usable destination, a non-empty scheme and build configuration,
    // and choices that have finished loading.
    return m_choices.selectedXcode() && m_choices.selectedContainer()
            && !m_choices.selectedScheme().isEmpty() && m_choices.selectedDestination()
            && !hasUnavailableDestination() && !m_choices.selectedBuildConfiguration().isEmpty()
            && !m_choices.isLoading();
}

bool ConfigurationFormValues::hasUnavailableDestination() const
{
    // Not runnable, or a simulator the store holds an invalidation message for; false without a
    // destination, which canSave rejects on its own.
    const std::optional<RunDestination> destination = m_choices.selectedDestination();
    if (!destination)
        return false;
    if (!destination->isRunnable())
        return true;
    return destination->kind() == RunDestinationKind::simulator
            && m_store.simulatorDestinationInvalidationMessage(destination->identifier).has_value();
}

QString ConfigurationFormValues::suggestedName() const
{
    const std::optional<RunDestination> destination = m_choices.selectedDestination();
    const QString scheme = m_choices.selectedScheme();
    if (scheme.isEmpty() || !destination)
        return {};
    // Scheme "App" with destination "iPhone 15" gives "App — iPhone 15"; empty until both are
    // chosen.
    return scheme + QStringLiteral(" \u2014 ") + destination->name;
}

bool ConfigurationFormValues::usesSuggestedName() const
{
    return m_isDraft && m_draft.name.trimmed().isEmpty();
}

QString ConfigurationFormValues::effectiveName() const
{
    // Trimmed typed name first, then the suggestion for a blank draft (empty until scheme and
    // destination are chosen), else the fallback name.
    const QString trimmed = m_draft.name.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    if (usesSuggestedName())
        return suggestedName();
    return ConfigurationEditorTexts::fallbackName();
}

std::expected<RunnerConfiguration, ConfigurationEditorError> ConfigurationFormValues::configuration(
        const QUuid &id,
        const QString &name,
        const QDateTime &createdAt,
        bool refuseInvalidatedSimulator) const
{
    std::optional<QString> invalidation;
    const std::optional<RunDestination> destination = m_choices.selectedDestination();
    // The store's message is looked up only when refusing is asked for and the destination is a
    // simulator; otherwise none is passed to the draft.
    if (refuseInvalidatedSimulator && destination
        && destination->kind() == RunDestinationKind::simulator)
        invalidation = m_store.simulatorDestinationInvalidationMessage(destination->identifier);
    return m_draft.configuration(m_choices, id, name, createdAt, invalidation);
}

std::optional<ConfigurationEditorSnapshot> ConfigurationFormValues::snapshot(
        const QUuid &id, const QDateTime &createdAt) const
{
    // Built without refusing an invalidated simulator, so such a destination still compares by id;
    // none when the form cannot make a configuration.
    const auto made = configuration(id, effectiveName(), createdAt, false);
    if (!made)
        return std::nullopt;
    return ConfigurationEditorSnapshot::of(*made);
}

QString ConfigurationFormValues::destinationSummary() const
{
    return ConfigurationEditorTexts::destinationSummary(m_choices.selectedDestination(),
                                                        hasUnavailableDestination());
}

QString ConfigurationFormValues::launchOptionsSummary() const
{
    return m_draft.launchOptionsSummary(m_choices.selectedDestination());
}

QString ConfigurationFormValues::inheritedLaunchSettingsSummary() const
{
    // Passes the draft's inherit switch with the scheme's settings; the text returns the disabled
    // message when the switch is off.
    return ConfigurationEditorTexts::inheritedLaunchSettingsSummary(
            m_draft.inheritsSchemeLaunchSettings, m_choices.inheritedLaunchSettings());
}

QString ConfigurationFormValues::signingSummary() const
{
    return ConfigurationEditorTexts::signingSummary(m_choices.selectedXcode(),
                                                    m_draft.allowProvisioningUpdates);
}
