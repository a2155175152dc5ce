/*
 * Builds the service's own error and renders its text, filling the operation name into the
 * sentence for its kind.
 */
#include "SimulatorServiceError.h"

SimulatorServiceError SimulatorServiceError::missingDeviceIdentifier(QString operation)
{
    return SimulatorServiceError{Kind::missingDeviceIdentifier, std::move(operation)};
}

QString SimulatorServiceError::description() const
{
    switch (kind) {
    case Kind::missingDeviceIdentifier:
        return QStringLiteral("simctl finished the %1, but did not report the new simulator "
                              "identifier.")
                .arg(operation);
    }
    // Reached only with a kind outside the enum, which yields empty text.
    return {};
}
