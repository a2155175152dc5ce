/*
 * Converts the invalidation kind to and from its stored text, and maps it to the message shown to
 * the user.
 */
#include "SimulatorDestinationInvalidationKind.h"

QString toWireText(SimulatorDestinationInvalidationKind kind)
{
    switch (kind) {
    case SimulatorDestinationInvalidationKind::deleted:
        return QStringLiteral("deleted");
    case SimulatorDestinationInvalidationKind::deletionUnconfirmed:
        return QStringLiteral("deletionUnconfirmed");
    }
    // Reached only for a value outside the named cases, which yields empty text that the parser
    // below rejects.
    return {};
}

std::optional<SimulatorDestinationInvalidationKind> parseSimulatorDestinationInvalidationKind(
        QStringView text)
{
    // Matching is exact and case-sensitive, so "Deleted" or " deleted" gives nullopt.
    if (text == u"deleted")
        return SimulatorDestinationInvalidationKind::deleted;
    if (text == u"deletionUnconfirmed")
        return SimulatorDestinationInvalidationKind::deletionUnconfirmed;
    return std::nullopt;
}

QString invalidationMessage(SimulatorDestinationInvalidationKind kind)
{
    switch (kind) {
    case SimulatorDestinationInvalidationKind::deleted:
        return QStringLiteral(
                "This simulator was deleted. Choose a replacement to run or save changes.");
    case SimulatorDestinationInvalidationKind::deletionUnconfirmed:
        return QStringLiteral(
                "Quillstem could not confirm whether this simulator still exists after a delete "
                "attempt. Refresh the simulator list before choosing a destination.");
    }
    return {};
}
