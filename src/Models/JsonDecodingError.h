#pragma once

#include <QString>

#include <expected>

// What stops a JSON form from being read: the key that was wrong and how, for the description
// every reader passes on. Every value type's fromJson() answers with it.
struct JsonDecodingError
{
    enum class Kind { missingKey, wrongType, invalidValue, notJson };
    Kind kind = Kind::invalidValue;
    QString key; // the key that could not be read; empty for the document itself
    QString detail; // what was wrong, for the description

    QString description() const;
    bool operator==(const JsonDecodingError &) const = default;
};

template<typename T>
using JsonResult = std::expected<T, JsonDecodingError>;
