/*
 * Builds the status bar caption from a flat Inputs record, which Inputs::of fills from the editor
 * model, the runner's activity and its current operation, so the wording can be worked out from
 * plain values. The function of returns the first case that holds, in a fixed order: project
 * loading with a spinner, then a busy run, then what still blocks saving, then the draft wording
 * or the saved wording.
 */
#include "ViewModels/Configuration/ConfigurationStatusCaption.h"

#include "ViewModels/Configuration/ConfigurationEditorModel.h"

ConfigurationStatusCaption::Inputs ConfigurationStatusCaption::Inputs::of(
        const ConfigurationEditorModel &model,
        const RunnerActivity &activity,
        const std::optional<RunnerOperation> &activeOperation)
{
    // Each field copies what the model reports right now. A scheme counts as chosen when its name
    // is not empty.
    Inputs inputs;
    inputs.isLoading = model.isLoading();
    inputs.canSave = model.canSave();
    inputs.isDraft = model.isDraft();
    inputs.hasXcode = model.selectedXcode().has_value();
    inputs.hasContainer = model.selectedContainer().has_value();
    inputs.hasScheme = !model.selectedScheme().isEmpty();
    inputs.hasDestination = model.selectedDestination().has_value();
    inputs.hasUnavailableDestination = model.hasUnavailableDestination();
    inputs.activity = activity;
    inputs.activeOperation = activeOperation;
    return inputs;
}

ConfigurationStatusCaption ConfigurationStatusCaption::of(const Inputs &inputs)
{
    // Loading is the only case that shows the spinner, and it takes precedence over a busy run's
    // message.
    if (inputs.isLoading)
        return {true, QStringLiteral("Reading Xcode project…")};
    // A busy run outranks an incomplete form. For example, while another configuration builds, the
    // caption names that build even if this editor has no scheme.
    if (const std::optional<QString> message
        = runStatusMessage(inputs.activity, inputs.activeOperation))
        return {false, *message};
    if (!inputs.canSave)
        return {false, incompleteConfigurationMessage(inputs)};
    if (inputs.isDraft)
        return {false, QStringLiteral("Not saved yet. Save to add this configuration.")};
    return {false, QStringLiteral("Changes save automatically to this configuration.")};
}

std::optional<QString> ConfigurationStatusCaption::runStatusMessage(
        const RunnerActivity &activity, const std::optional<RunnerOperation> &activeOperation)
{
    if (!activity.isBusy())
        return std::nullopt;
    // With no operation to name, the activity's own message is used.
    if (!activeOperation)
        return activity.statusMessage();
    const QString &name = activeOperation->configurationName;
    switch (activity.kind()) {
    case RunnerActivity::Kind::preparing:
        return QStringLiteral("Preparing ") + name + QStringLiteral("…");
    case RunnerActivity::Kind::building:
        return QStringLiteral("Building ") + name + QStringLiteral("…");
    case RunnerActivity::Kind::launching:
        return QStringLiteral("Launching ") + name + QStringLiteral("…");
    case RunnerActivity::Kind::running:
        return name + QStringLiteral(" is running.");
    case RunnerActivity::Kind::stopping:
        return QStringLiteral("Stopping ") + name + QStringLiteral("…");
    // For these kinds no run message is given, and the function of falls through to its later
    // cases.
    case RunnerActivity::Kind::idle:
    case RunnerActivity::Kind::failed:
        break;
    }
    return std::nullopt;
}

QString ConfigurationStatusCaption::incompleteConfigurationMessage(const Inputs &inputs)
{
    // Only the first missing piece is named, in the order the form is filled: with neither an
    // Xcode nor a scheme chosen, the Xcode message shows.
    if (!inputs.hasXcode)
        return QStringLiteral("Choose an Xcode installation to continue.");
    if (!inputs.hasContainer)
        return QStringLiteral("Choose a project or workspace to continue.");
    if (!inputs.hasScheme)
        return QStringLiteral("Choose a scheme to continue.");
    if (!inputs.hasDestination)
        return QStringLiteral("Choose a runnable destination to continue.");
    if (inputs.hasUnavailableDestination)
        return QStringLiteral("Choose a replacement for the unavailable destination.");
    // Reached when every checked piece is present and saving is still not possible.
    return QStringLiteral("Complete the remaining fields to save.");
}
