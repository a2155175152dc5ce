/*
 * Maps the run control's derived state and the editor's draft and save flags to the button's
 * visibility, enablement, stop styling, title and tool tip, keeping no state between calls.
 */
#include "ViewModels/Configuration/ConfigurationRunButton.h"

ConfigurationRunButton ConfigurationRunButton::of(
        const std::optional<ConfigurationRunControlState> &state, bool isDraft, bool canSave)
{
    // The default value is a hidden, disabled button with empty texts.
    if (isDraft || !state)
        return {};
    using Kind = ConfigurationRunControlState::Kind;
    switch (state->kind) {
    case Kind::run:
        // Run's enablement follows canSave, as a click stores and runs the form; Stop is always
        // enabled.
        return {true,
                canSave,
                false,
                QStringLiteral("Run"),
                QStringLiteral("Build and run this configuration without changing the one the "
                               "panel icon runs.")};
    case Kind::stop:
        return {true,
                true,
                true,
                QStringLiteral("Stop"),
                QStringLiteral("Stop the run for this configuration.")};
    // Stopping keeps the stop styling but is disabled, so no second stop can be asked for.
    case Kind::stopping:
        return {true,
                false,
                true,
                QStringLiteral("Stopping…"),
                QStringLiteral("Quillstem is stopping this configuration.")};
    case Kind::blocked:
        // Disabled, with the busy configuration's name placed in the tool tip, e.g. "…working on
        // Demo. Stop it…".
        return {true,
                false,
                false,
                QStringLiteral("Run"),
                QStringLiteral("Quillstem is already working on ") + state->configurationName
                        + QStringLiteral(". Stop it before running this configuration.")};
    }
    // Reached only by a kind outside the enumerators, which hides the button.
    return {};
}
