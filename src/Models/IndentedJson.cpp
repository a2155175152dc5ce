/*
 * Re-indents a whole-object JSON encoding so it can be placed, line by line, inside a larger
 * indented document at a given depth.
 */
#include "IndentedJson.h"

#include <QJsonDocument>

#include <algorithm>

namespace Json {

QByteArray toIndentedJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray toIndentedJson(const QJsonObject &object, int depth)
{
    // No line break can stand inside a JSON string, so every line is indented.
    const QByteArray alone = toIndentedJson(object);
    // A negative depth counts as zero; depth 2 gives eight spaces.
    const QByteArray margin(4 * qsizetype(std::max(depth, 0)), ' ');
    QByteArray indented;
    indented.reserve(alone.size() + alone.count('\n') * margin.size());
    qsizetype start = 0;
    while (start < alone.size()) {
        qsizetype end = alone.indexOf('\n', start);
        if (end < 0)
            end = alone.size();
        if (!indented.isEmpty())
            indented.append('\n');
        indented.append(margin);
        indented.append(QByteArrayView(alone).sliced(start, end - start));
        // A newline at the very end leaves start at size, which ends the loop with no empty last
        // line.
        start = end + 1;
    }
    return indented;
}

} // namespace Json
