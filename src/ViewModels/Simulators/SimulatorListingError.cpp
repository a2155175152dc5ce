/*
 * Builds listing errors and says how they read. A cancelled kind, or a listing error that reports
 * cancellation itself, counts as a cancellation. description prefers the listing error, then the
 * storage error, then a fixed sentence.
 */
#include "ViewModels/Simulators/SimulatorListingError.h"

SimulatorListingError SimulatorListingError::listing(SimulatorCatalogError error)
{
    return {Kind::listing, std::move(error), std::nullopt};
}

SimulatorListingError SimulatorListingError::storage(PrivateFiles::WriteError error)
{
    return {Kind::storage, std::nullopt, std::move(error)};
}

bool SimulatorListingError::isCancellation() const
{
    return kind == Kind::cancelled || (listingError && listingError->isCancellation());
}

QString SimulatorListingError::description() const
{
    if (listingError)
        return listingError->description();
    if (storageError)
        return storageError->description();
    return QStringLiteral("The simulator list was not refreshed.");
}
