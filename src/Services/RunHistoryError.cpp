#include "RunHistoryError.h"

// Maps each kind to its message. removalFailed fills in the path and the file system's reason.
QString RunHistoryError::description() const
{
    switch (kind) {
    case Kind::operationInProgress:
        return QStringLiteral("Run history cannot be cleared while an operation is in progress.");
    case Kind::removalFailed:
        return QStringLiteral("Could not remove %1: %2").arg(path, reason);
    }
    return {};
}
