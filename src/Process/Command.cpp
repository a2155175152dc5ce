#include "Command.h"

#include <QProcessEnvironment>

#include <algorithm>

namespace {

bool needsQuoting(const QString &element)
{
    return std::any_of(element.cbegin(), element.cend(), [](QChar c) {
        return c.isSpace() || c == QLatin1Char('\'') || c == QLatin1Char('"');
    });
}

QString quotedForDisplay(const QString &element)
{
    if (!needsQuoting(element))
        return element;
    QString escaped = element;
    escaped.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

QString Command::displayString() const
{
    QStringList elements;
    elements.reserve(arguments.size() + 1);
    elements << quotedForDisplay(executableURL.toLocalFile());
    for (const QString &argument : arguments)
        elements << quotedForDisplay(argument);
    return elements.join(QLatin1Char(' '));
}

QString Command::executableName() const
{
    QString path = executableURL.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QMap<QString, QString> Command::applicationEnvironment()
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QMap<QString, QString> environment;
    const QStringList names = system.keys();
    for (const QString &name : names)
        environment.insert(name, system.value(name));
    return environment;
}

QMap<QString, QString> Command::xcodeToolEnvironment(const QString &developerDirectory)
{
    QMap<QString, QString> environment = applicationEnvironment();
    environment.insert(QStringLiteral("DEVELOPER_DIR"), developerDirectory);
    return environment;
}
