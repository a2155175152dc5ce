#include "ChildEnvironment.h"

namespace ChildEnvironment {

bool isPassableName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('=')) && !name.contains(QChar(0));
}

QProcessEnvironment exactly(const QMap<QString, QString> &environment)
{
    QProcessEnvironment result;
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        if (isPassableName(it.key()) && !it.value().contains(QChar(0)))
            result.insert(it.key(), it.value());
    }
    return result;
}

} // namespace ChildEnvironment
