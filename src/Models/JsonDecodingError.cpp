/*
 * Turns a decoding error into the one-sentence message readers pass on, quoting the key and adding
 * the detail where the kind has one.
 */
#include "JsonDecodingError.h"

QString JsonDecodingError::description() const
{
    switch (kind) {
    case Kind::missingKey:
        return QStringLiteral("The key \"%1\" is missing.").arg(key);
    case Kind::wrongType:
        return QStringLiteral("The value of \"%1\" is not %2.").arg(key, detail);
    case Kind::invalidValue:
        // An empty key means the document as a whole.
        if (key.isEmpty())
            return QStringLiteral("The value is not valid: %1.").arg(detail);
        return QStringLiteral("The value of \"%1\" is not valid: %2.").arg(key, detail);
    case Kind::notJson:
        return QStringLiteral("The data is not a JSON object: %1.").arg(detail);
    }
    return {};
}
