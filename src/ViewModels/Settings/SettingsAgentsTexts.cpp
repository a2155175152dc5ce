/*
 * Maps the command-line tool's installation state, the working flag and whether command-line
 * control is allowed to the Agents pane's pill, status label, message rows and main button. Each
 * function depends only on its arguments and holds no state, so the pane can call them in any
 * order whenever its models change. The pill comes from the shared installationPill table. The
 * status label and main button switch on the same Kind. For the conflict state,
 * mainButtonAsksFirst and launcherReplacementMessage supply the confirmation that comes before the
 * Replace button acts.
 */
#include "SettingsAgentsTexts.h"

using ToolKind = CommandLineToolInstallationState::Kind;
using namespace SettingsStatusLook;

QString SettingsAgentsTexts::controlSubtitle(bool allowsCommandLineControl)
{
    return allowsCommandLineControl
            ? QStringLiteral("The bundled command and authorized same-user agents can send "
                             "requests. Command-line runs continue to bypass project trust "
                             "prompts.")
            : QStringLiteral("Reject new command-line and agent requests without stopping "
                             "operations already in progress.");
}

Pill SettingsAgentsTexts::launcherPill(const CommandLineToolInstallationState &state)
{
    return installationPill(state.kind);
}

QString SettingsAgentsTexts::launcherStatusLabel(const CommandLineToolInstallationState &state,
                                                 bool isWorking,
                                                 bool allowsCommandLineControl)
{
    // isWorking is tested before anything else, so the waiting text replaces every other label.
    // For example, an installed launcher with control switched off still shows the waiting text
    // while a change is being authorized.
    if (isWorking)
        return QStringLiteral("Waiting for an administrator to authorize the change…");
    // The same two kinds showsUninstall accepts. For either of them with control off, the label
    // reports the rejection instead of the per-kind text below.
    const bool ours = state.kind == ToolKind::installed || state.kind == ToolKind::updateAvailable;
    if (ours && !allowsCommandLineControl)
        return QStringLiteral(
                "The command remains installed, but Quillstem is rejecting its requests.");
    switch (state.kind) {
    case ToolKind::unavailable:
        return QStringLiteral("This build does not include the bundled command.");
    case ToolKind::notInstalled:
        return QStringLiteral(
                "Install the command to let agents control Quillstem from a terminal.");
    case ToolKind::installed:
        return QStringLiteral("Agents can run quillstem from any terminal.");
    case ToolKind::updateAvailable:
        return QStringLiteral("Update the command to match this Quillstem build.");
    // Conflict breaks out to the return after the switch, which also covers any value outside the
    // enumeration.
    case ToolKind::conflict:
        break;
    }
    return QStringLiteral("Replacing the existing item cannot be undone by Quillstem.");
}

QList<Message> SettingsAgentsTexts::launcherMessages(const CommandLineToolInstallationState &state,
                                                     const std::optional<QString> &errorMessage)
{
    QList<Message> messages;
    // Conflict and updateAvailable exclude each other, so at most one state note is added. With an
    // error the list holds at most two rows. Other kinds with no error give an empty list.
    if (state.kind == ToolKind::conflict)
        messages.append({QStringLiteral("exclamationmark.triangle.fill"),
                         Tint::orange,
                         QStringLiteral("A different item exists at ") + state.path
                                 + QStringLiteral(". Quillstem will not replace it without "
                                                  "confirmation.")});
    if (state.kind == ToolKind::updateAvailable)
        messages.append({QStringLiteral("arrow.triangle.2.circlepath.circle.fill"),
                         Tint::blue,
                         QStringLiteral("This managed launcher predates the current Quillstem "
                                        "build. Update it to follow the running app and use its "
                                        "version-matched command.")});
    // The error row always comes last and is added whenever the optional holds a value, whatever
    // the state.
    if (errorMessage)
        messages.append(SettingsStatusLook::errorMessage(*errorMessage));
    return messages;
}

Button SettingsAgentsTexts::launcherMainButton(const CommandLineToolInstallationState &state,
                                               bool isWorking)
{
    switch (state.kind) {
    // Unavailable ignores isWorking and is never enabled, so the install button stays visible but
    // inert. Every other kind is enabled only while no change is being authorized.
    case ToolKind::unavailable:
        return {QStringLiteral("Install Command Line Tool…"),
                ButtonStyle::borderedProminent,
                false};
    case ToolKind::notInstalled:
        return {QStringLiteral("Install Command Line Tool…"),
                ButtonStyle::borderedProminent,
                !isWorking};
    case ToolKind::installed:
        // Reinstall is the only title drawn in the standard style; the others are prominent
        // because they need action.
        return {QStringLiteral("Reinstall…"), ButtonStyle::standard, !isWorking};
    case ToolKind::updateAvailable:
        return {QStringLiteral("Update…"), ButtonStyle::borderedProminent, !isWorking};
    case ToolKind::conflict:
        break;
    }
    return {QStringLiteral("Replace…"), ButtonStyle::borderedProminent, !isWorking};
}

bool SettingsAgentsTexts::showsUninstall(const CommandLineToolInstallationState &state)
{
    return state.kind == ToolKind::installed || state.kind == ToolKind::updateAvailable;
}

bool SettingsAgentsTexts::mainButtonAsksFirst(const CommandLineToolInstallationState &state)
{
    // Conflict is the only kind for which pressing the main button first asks for confirmation.
    return state.kind == ToolKind::conflict;
}

QString SettingsAgentsTexts::launcherReplacementMessage(const QString &installationPath)
{
    return QStringLiteral("A different file or symbolic link already exists at ") + installationPath
            + QStringLiteral(". Replacing it cannot be undone by Quillstem.");
}
