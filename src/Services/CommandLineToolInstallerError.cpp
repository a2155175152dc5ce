#include "CommandLineToolInstallerError.h"

QString CommandLineToolInstallerError::description() const
{
    switch (kind) {
    case Kind::invalidDestination:
        return QStringLiteral("Quillstem only installs its command at /usr/local/bin/quillstem.");
    case Kind::temporaryFile:
        return detail;
    case Kind::command:
        return commandError.description();
    }
    return detail;
}
