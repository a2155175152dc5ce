/*
 * Builds a child's environment from the given map alone, dropping entries whose name is empty or
 * contains "=" or NUL, or whose value contains NUL.
 */
#include "ChildEnvironment.h"

namespace ChildEnvironment {

bool isPassableName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('=')) && !name.contains(QChar(0));
}

bool isPassableValue(const QString &value)
{
    return !value.contains(QChar(0));
}

QProcessEnvironment exactly(const QMap<QString, QString> &environment)
{
    // A default QProcessEnvironment is empty, so nothing from this process's environment is
    // inherited.
    QProcessEnvironment result;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (isPassableName(it.key()) && isPassableValue(it.value()))
            result.insert(it.key(), it.value());
    }
    return result;
}

} // namespace ChildEnvironment
