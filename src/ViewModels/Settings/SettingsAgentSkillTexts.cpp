/*
 * Maps skill installation states, agent targets and list conditions to the Agents pane's titles,
 * symbols, tints, pills, messages and buttons, and keeps no state of its own. Per-item texts
 * switch on the state kind, and list-level texts take the list's flags. The dialog texts share one
 * helper for naming the location and one for the file list, which caps the names it shows.
 */
#include "SettingsAgentSkillTexts.h"

using SkillKind = AgentSkillInstallationState::Kind;
using Target = AgentSkillInstallationTarget;
using namespace SettingsStatusLook;

namespace {

// Enough names to recognise what would be lost; a longer list would push the buttons off screen.
constexpr qsizetype namedFileLimit = 10;

// A location that is no longer known is named by a generic phrase, so every alert still reads as a
// sentence.
QString locationText(const std::optional<QString> &location)
{
    return location.value_or(QStringLiteral("the selected location"));
}

// Ends with a period and a space so the update and removal sentences can be appended directly.
QString userFilesSentence(const std::optional<QString> &location, const QStringList &userFiles)
{
    return QStringLiteral("The agent skill folder at ") + locationText(location)
            + QStringLiteral(" holds files Quillstem did not install: ")
            + SettingsAgentSkillTexts::fileList(userFiles) + QStringLiteral(". ");
}

} // namespace

SettingsAgentSkillTexts::TargetLook SettingsAgentSkillTexts::targetLook(Target target)
{
    // The other target breaks out of the switch, so it and any value outside the enumeration fall
    // through to the final return with the folder look.
    switch (target) {
    case Target::chatGPT:
        return {QStringLiteral("ChatGPT"), QStringLiteral("sparkles"), {Tint::teal, Tint::cyan}};
    case Target::claude:
        return {QStringLiteral("Claude"),
                QStringLiteral("brain.head.profile"),
                {Tint::orange, Tint::pink}};
    case Target::other:
        break;
    }
    return {QStringLiteral("Other"), QStringLiteral("folder.fill"), {Tint::blue, Tint::indigo}};
}

Pill SettingsAgentSkillTexts::itemPill(const AgentSkillInstallationState &state)
{
    // Delegates to the shared installation pill, so a row and the empty-list row look alike for
    // the same kind.
    return installationPill(state.kind);
}

std::optional<Message> SettingsAgentSkillTexts::itemStateMessage(
        const AgentSkillInstallationState &state)
{
    // Only a conflict and an available update carry a note, and the conflict note names the path
    // taken from the state.
    if (state.kind == SkillKind::conflict)
        return Message{QStringLiteral("exclamationmark.triangle.fill"),
                       Tint::orange,
                       QStringLiteral("A different skill exists at ") + state.path
                               + QStringLiteral(". Quillstem will not replace it without "
                                                "confirmation.")};
    if (state.kind == SkillKind::updateAvailable)
        return Message{QStringLiteral("arrow.triangle.2.circlepath.circle.fill"),
                       Tint::blue,
                       QStringLiteral("This managed copy differs from the skill bundled with the "
                                      "current Quillstem build.")};
    return std::nullopt;
}

QString SettingsAgentSkillTexts::itemStatusLabel(const AgentSkillInstallationState &state,
                                                 bool isWorking)
{
    if (isWorking)
        return QStringLiteral("Changing this installation…");
    switch (state.kind) {
    case SkillKind::unavailable:
        return QStringLiteral("This build does not include the bundled skill.");
    case SkillKind::notInstalled:
        return QStringLiteral("This tracked installation is missing and can be restored.");
    case SkillKind::installed:
        return QStringLiteral("This agent can discover Quillstem CLI expertise automatically.");
    case SkillKind::updateAvailable:
        return QStringLiteral("Update to the skill bundled with this Quillstem build.");
    case SkillKind::conflict:
        // A conflict, like any unlisted value, falls through to the replacement wording after the
        // switch.
        break;
    }
    return QStringLiteral("A different skill is present; replacement requires confirmation.");
}

std::optional<Button> SettingsAgentSkillTexts::itemStateButton(
        const AgentSkillInstallationState &state, bool isAnyInstallationWorking)
{
    // Computed once from the shared flag, so each returned button carries the same enabled value
    // whatever its label.
    const bool enabled = !isAnyInstallationWorking;
    switch (state.kind) {
    case SkillKind::unavailable:
        return std::nullopt;
    case SkillKind::notInstalled:
        return Button{QStringLiteral("Install"), ButtonStyle::borderedProminent, enabled};
    case SkillKind::installed:
        return Button{QStringLiteral("Reinstall"), ButtonStyle::standard, enabled};
    case SkillKind::updateAvailable:
        return Button{QStringLiteral("Update"), ButtonStyle::borderedProminent, enabled};
    case SkillKind::conflict:
        break;
    }
    return Button{QStringLiteral("Replace…"), ButtonStyle::standard, enabled};
}

Pill SettingsAgentSkillTexts::emptyListPill(bool isSkillAvailable)
{
    // An empty list reuses the per-item pills: not installed when the skill is bundled,
    // unavailable when it is not.
    return installationPill(isSkillAvailable ? SkillKind::notInstalled : SkillKind::unavailable);
}

std::optional<Message> SettingsAgentSkillTexts::listMessage(
        const std::optional<QString> &storageErrorMessage,
        const std::optional<QString> &errorMessage)
{
    // The storage error is checked first, so when both messages are set only it is shown.
    if (storageErrorMessage)
        return SettingsStatusLook::errorMessage(*storageErrorMessage);
    if (errorMessage)
        return SettingsStatusLook::errorMessage(*errorMessage);
    return std::nullopt;
}

Button SettingsAgentSkillTexts::addButton(bool isListEmpty, bool canAddInstallation)
{
    // An empty list gets the prominent first-install label, and both labels take their enabled
    // state directly from canAddInstallation.
    if (isListEmpty)
        return {QStringLiteral("Install Agent Skill…"),
                ButtonStyle::borderedProminent,
                canAddInstallation};
    return {QStringLiteral("Add Installation…"), ButtonStyle::standard, canAddInstallation};
}

QList<SettingsAgentSkillTexts::DestinationChoice> SettingsAgentSkillTexts::destinationChoices(
        bool tracksChatGPT, bool tracksClaude)
{
    // A tracked default location disables its own choice, while the folder choice is always
    // enabled.
    return {{QStringLiteral("ChatGPT"), Target::chatGPT, !tracksChatGPT},
            {QStringLiteral("Claude"), Target::claude, !tracksClaude},
            {QStringLiteral("Other…"), Target::other, true}};
}

QString SettingsAgentSkillTexts::replacementMessage(const std::optional<QString> &location)
{
    return QStringLiteral("A different skill already exists at ") + locationText(location)
            + QStringLiteral(
                    ". Replacing it removes that folder, and Quillstem cannot restore it.");
}

QString SettingsAgentSkillTexts::removalMessage(const std::optional<QString> &location)
{
    // Files a user added inside the folder go only after a further alert that names them, so
    // this one promises nothing about them beyond that.
    return QStringLiteral("Quillstem will remove its managed skill at ") + locationText(location)
            + QStringLiteral(", if present, and stop tracking this location. If you added files "
                             "to that folder, Quillstem names them and asks before deleting "
                             "them.");
}

QString SettingsAgentSkillTexts::userFilesUpdateMessage(const std::optional<QString> &location,
                                                        const QStringList &userFiles)
{
    // Both user-file alerts share the opening sentence naming the location and the files, and
    // differ only in the action they warn about.
    return userFilesSentence(location, userFiles)
            + QStringLiteral("Updating the skill replaces the whole folder and deletes them, and "
                             "Quillstem cannot restore them.");
}

QString SettingsAgentSkillTexts::userFilesRemovalMessage(const std::optional<QString> &location,
                                                         const QStringList &userFiles)
{
    return userFilesSentence(location, userFiles)
            + QStringLiteral("Removing the skill deletes them with the folder, and Quillstem "
                             "cannot restore them.");
}

QString SettingsAgentSkillTexts::fileList(const QStringList &files)
{
    // Ten or fewer names are joined in full. For thirteen files, the first ten are joined and "
    // and 3 more" is added. An empty list yields an empty string.
    if (files.size() <= namedFileLimit)
        return files.join(QStringLiteral(", "));
    return files.first(namedFileLimit).join(QStringLiteral(", ")) + QStringLiteral(" and ")
            + QString::number(files.size() - namedFileLimit) + QStringLiteral(" more");
}
