#pragma once

#include "Models/JsonDecodingError.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace QuillstemTest {

// The object with `key` set to `value`, or without the key when `value` is undefined: the
// shape every "unreadable input" table of the value types is written in.
inline QJsonObject withKey(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// The error reading `object` as a T gives, or nullopt when it reads.
template<typename T>
std::optional<JsonDecodingError> decodingError(const QJsonObject &object)
{
    const auto read = T::fromJson(object);
    if (read)
        return std::nullopt;
    return read.error();
}

} // namespace QuillstemTest
