#include "CommandLineToolInstallerError.h"

QString CommandLineToolInstallerError::description() const
{
    switch (kind) {
    case Kind::invalidDestination:
        return QStringLiteral("Quillstem only installs its command at /usr/local/bin/quillstem.");
    case Kind::lineFeedInPath:
        // Shown escaped: the message is one line, and so is the path in it.
        return QStringLiteral(
                       "Quillstem cannot change its command while a path holds a line break: %1.")
                .arg(QString(detail).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
    case Kind::temporaryFile:
        return detail;
    case Kind::command:
        return commandError.description();
    }
    return detail;
}
