#include "CommandLineToolInstallerError.h"

namespace {

// The file system's reason ends the sentence and brings no full stop of its own.
QString asSentence(QString text)
{
    if (!text.endsWith(QLatin1Char('.')))
        text.append(QLatin1Char('.'));
    return text;
}

} // namespace

QString CommandLineToolInstallerError::description() const
{
    switch (kind) {
    case Kind::invalidDestination:
        return QStringLiteral("Quillstem only installs its command at /usr/local/bin/quillstem.");
    case Kind::temporaryFile:
        return asSentence(detail);
    case Kind::command:
        return commandError.description();
    }
    return detail;
}
