/*
 * Turns a start refusal into user-facing text. An unavailable destination is named with its
 * control characters escaped. The busy kind falls through to one fixed sentence.
 */
#include "RunCoordinatorStartError.h"

#include "Models/ControlCharacters.h"

QString RunCoordinatorStartError::description() const
{
    switch (kind) {
    case Kind::destinationUnavailable:
        return ControlCharacters::escaped(destinationName)
                + QStringLiteral(
                        " is not currently available. Choose a replacement before running.");
    case Kind::busy:
        break;
    }
    return QStringLiteral("Quillstem is already handling another operation.");
}
