#pragma once

#include "Models/JsonTextForms.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

// What every value type's toJson() is written with beyond QJsonObject itself: optional keys
// written only when present, and maps of texts.
namespace Json {

QJsonObject fromStringMap(const QMap<QString, QString> &map);

// Writes the key only when the value is present.
template<typename T>
void insertOptional(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}
inline void insertOptional(QJsonObject &object,
                           const QString &key,
                           const std::optional<QDateTime> &value)
{
    if (value)
        object.insert(key, formatDate(*value));
}
inline void insertOptional(QJsonObject &object,
                           const QString &key,
                           const std::optional<QUuid> &value)
{
    if (value)
        object.insert(key, formatUuid(*value));
}

} // namespace Json
