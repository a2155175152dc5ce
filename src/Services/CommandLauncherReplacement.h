#pragma once

#include "CommandLauncherAdministratorScript.h"

#include <QString>

// What an install may do when something is already at the launcher path.
enum class CommandLauncherReplacement {
    none, // nothing may be there, not even a dangling link
    managedOnly, // a launcher of one of the three texts, or the link to the application's tool
    confirmed, // whatever is there: the user confirmed the replacement
};

// The replace flag the administrator script reads.
inline QString replaceFlag(CommandLauncherReplacement replacement)
{
    switch (replacement) {
    case CommandLauncherReplacement::none:
        return CommandLauncherAdministratorScript::replaceNothingFlag();
    case CommandLauncherReplacement::managedOnly:
        return CommandLauncherAdministratorScript::replaceManagedFlag();
    case CommandLauncherReplacement::confirmed:
        return CommandLauncherAdministratorScript::replaceAnythingFlag();
    }
    return CommandLauncherAdministratorScript::replaceNothingFlag();
}
