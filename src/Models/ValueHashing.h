#pragma once

#include <QHashFunctions>
#include <QMap>
#include <QString>

#include <optional>

// Hash pieces the value types share: Qt hashes neither an optional nor a map on its own.
namespace ValueHashing {

template<typename T>
size_t hashOptional(const std::optional<T> &value, size_t seed = 0) noexcept
{
    // The presence flag keeps an absent value apart from a present empty one.
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

// A QMap iterates in key order, so equal maps hash alike however they were filled.
inline size_t hashStringMap(const QMap<QString, QString> &map, size_t seed = 0) noexcept
{
    size_t result = qHashMulti(seed, map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        result = qHashMulti(result, it.key(), it.value());
    return result;
}

} // namespace ValueHashing
