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
    case Kind::lineFeedInPath:
        // Shown escaped: the message is one line, and so is the path in it.
        return QStringLiteral(
                       "Quillstem cannot change its command while a path holds a line break: %1.")
                .arg(QString(detail).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
    case Kind::temporaryFile:
        return asSentence(detail);
    case Kind::command:
        return commandError.description();
    }
    return detail;
}
