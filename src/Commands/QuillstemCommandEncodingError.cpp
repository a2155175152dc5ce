/*
 * Builds the readable message of an encoding error, naming the key path of the non-finite number.
 */
#include "QuillstemCommandEncodingError.h"

QString QuillstemCommandEncodingError::description() const
{
    switch (kind) {
    case Kind::nonFiniteNumber:
        return QStringLiteral("The value of \"%1\" is not a finite number.").arg(keyPath);
    }
    return {};
}
