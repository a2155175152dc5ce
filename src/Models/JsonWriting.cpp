/*
 * Copies each key and text of a string map into a JSON object as string values.
 */
#include "JsonWriting.h"

namespace Json {

QJsonObject fromStringMap(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace Json
