#pragma once

#include "Models/AgentSkillInstallationTarget.h"
#include "ViewModels/Settings/AgentSkillInstallationState.h"
#include "ViewModels/Settings/SettingsStatusLook.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What the Agents pane's skill section says for the state of the skill model: each tracked
// location by its agent and its state, the list's own rows and the texts of its dialogs. Kept
// apart from the widgets so the tables are tested without a window.
namespace SettingsAgentSkillTexts {

// How a location is badged and named by the agent it serves.
struct TargetLook
{
    QString title;
    QString symbol;
    QList<SettingsStatusLook::Tint> iconColors; // gradient order, top first

    bool operator==(const TargetLook &) const = default;
};

// One button of the "Install Agent Skill" chooser; Other asks for a folder first.
struct DestinationChoice
{
    QString title;
    AgentSkillInstallationTarget target = AgentSkillInstallationTarget::other;
    bool isEnabled = true;

    bool operator==(const DestinationChoice &) const = default;
};

[[nodiscard]] TargetLook targetLook(AgentSkillInstallationTarget target);

[[nodiscard]] SettingsStatusLook::Pill itemPill(const AgentSkillInstallationState &state);
// The conflict or update note of a state; the other states have none.
[[nodiscard]] std::optional<SettingsStatusLook::Message> itemStateMessage(
        const AgentSkillInstallationState &state);
// Working wins over the state.
[[nodiscard]] QString itemStatusLabel(const AgentSkillInstallationState &state, bool isWorking);
// Install, Reinstall, Update or Replace…; nothing can be installed without the bundled skill.
// Every item's buttons wait while any item works.
[[nodiscard]] std::optional<SettingsStatusLook::Button> itemStateButton(
        const AgentSkillInstallationState &state, bool isAnyInstallationWorking);

// The pill of the lone row shown while nothing is tracked.
[[nodiscard]] SettingsStatusLook::Pill emptyListPill(bool isSkillAvailable);
// The red row under the list: a failure to read or write the list wins over any other.
[[nodiscard]] std::optional<SettingsStatusLook::Message> listMessage(
        const std::optional<QString> &storageErrorMessage,
        const std::optional<QString> &errorMessage);
[[nodiscard]] SettingsStatusLook::Button addButton(bool isListEmpty, bool canAddInstallation);

// ChatGPT, Claude and Other…, in that order; a default location already tracked cannot be
// chosen again.
[[nodiscard]] QList<DestinationChoice> destinationChoices(bool tracksChatGPT, bool tracksClaude);

// The alerts name the location they are about, or say "the selected location" when it is gone.
[[nodiscard]] QString replacementMessage(const std::optional<QString> &location);
[[nodiscard]] QString removalMessage(const std::optional<QString> &location);
// A managed folder holding files the user added: the update or removal deletes them, so they are
// named before anything happens.
[[nodiscard]] QString userFilesUpdateMessage(const std::optional<QString> &location,
                                             const QStringList &userFiles);
[[nodiscard]] QString userFilesRemovalMessage(const std::optional<QString> &location,
                                              const QStringList &userFiles);
// The files named, at most ten; the rest are counted.
[[nodiscard]] QString fileList(const QStringList &files);

} // namespace SettingsAgentSkillTexts
