#include "LaunchOptionsText.h"

#include "Models/LineBreaks.h"
#include "Services/LaunchInputRules.h"

namespace LaunchOptionsText {

QStringList lines(QStringView text)
{
    return LineBreaks::nonEmptyLines(text);
}

QStringList launchArguments(QStringView text)
{
    QStringList arguments;
    for (const QString &line : lines(text)) {
        const QString argument = line.trimmed();
        if (!argument.isEmpty())
            arguments << argument;
    }
    return arguments;
}

std::expected<Environment, ConfigurationEditorError> environmentOverrides(QStringView text)
{
    Environment environment;
    int number = 0;
    for (const QString &line : lines(text)) {
        ++number;
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        const qsizetype equals = trimmed.indexOf(u'=');
        if (equals < 0)
            return std::unexpected(ConfigurationEditorError::environmentLineFormat(number));
        const QString key = trimmed.first(equals).trimmed();
        if (key.isEmpty())
            return std::unexpected(ConfigurationEditorError::environmentEmptyKey(number));
        environment.insert(key, trimmed.sliced(equals + 1));
    }
    // The rule every entry applies: refused here, with a command's sentence, not at run time.
    if (const auto checked = LaunchInputRules::checkEnvironment(environment); !checked)
        return std::unexpected(
                ConfigurationEditorError::launchInput(checked.error().description()));
    return environment;
}

QString argumentsText(const QStringList &arguments)
{
    return arguments.join(u'\n');
}

QString environmentText(const Environment &environment)
{
    // QMap orders its keys by QString's operator<, which compares UTF-16 code units: uppercase
    // before lowercase, as the stored file has no order of its own to keep.
    QStringList lines;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        lines << it.key() + u'=' + it.value();
    return lines.join(u'\n');
}

} // namespace LaunchOptionsText
