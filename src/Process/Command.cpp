/*
 * Renders a Command as one shell-readable log line and builds the environments children run with.
 * Each element gets the lightest form a shell reads back as the same single word: bare,
 * single-quoted, or $'…' with escapes when control characters are present. The environment helpers
 * copy the process's current environment into a map, one of them also setting DEVELOPER_DIR.
 */
#include "Command.h"

#include "Models/ControlCharacters.h"

#include <QProcessEnvironment>

#include <algorithm>

namespace {

// What a shell takes as part of a word without quoting.
bool isPlain(QChar c)
{
    // Non-ASCII characters count as plain unless they are control characters or white space; ASCII
    // ones must be letters, digits or one of the listed marks.
    if (c.unicode() > 0x7F)
        return !ControlCharacters::isControl(c.unicode()) && !c.isSpace();
    return c.isLetterOrNumber() || QStringView(u"_@%+=:,./-").contains(c);
}

// Inside $'…' a shell reads backslash escapes: every control character is written out, so the
// element stays on its line and in its order.
QString ansiQuoted(const QString &element)
{
    QString quoted = QStringLiteral("$'");
    for (const QChar c : element) {
        switch (c.unicode()) {
        case u'\\':
            quoted.append(QLatin1String("\\\\"));
            break;
        case u'\'':
            quoted.append(QLatin1String("\\'"));
            break;
        case u'\n':
            quoted.append(QLatin1String("\\n"));
            break;
        case u'\r':
            quoted.append(QLatin1String("\\r"));
            break;
        case u'\t':
            quoted.append(QLatin1String("\\t"));
            break;
        default:
            if (!ControlCharacters::isControl(c.unicode()))
                quoted.append(c);
            else if (c.unicode() <= 0x7F)
                quoted.append(
                        QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0')));
            else
                quoted.append(
                        QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')));
            break;
        }
    }
    quoted.append(QLatin1Char('\''));
    return quoted;
}

// The element as a shell needs it to read it back as one word, exactly.
QString quotedForDisplay(const QString &element)
{
    if (element.isEmpty())
        return QStringLiteral("''");
    if (std::all_of(element.cbegin(), element.cend(), isPlain))
        return element;
    if (ControlCharacters::contains(element))
        return ansiQuoted(element);
    QString escaped = element;
    // Each embedded quote closes the quoted run, adds an escaped quote and reopens it: it's
    // becomes 'it'\''s'.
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
    // Every variable is copied by name, and the map is rebuilt on each call, so later changes to
    // the process environment show up.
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
