#pragma once

#include "Platform/PrivateFiles.h"
#include "Services/SimulatorCatalogError.h"

#include <QString>

#include <optional>

// Why the simulator manager could not show a new listing: the listing failed or was cancelled,
// or the configuration file could not record what the listing restored. The catalog on screen
// stays as it was in every case.
struct SimulatorListingError
{
    enum class Kind {
        // The listing was stopped, or its result arrived after its task was cancelled.
        cancelled,
        listing,
        storage,
    };

    Kind kind = Kind::cancelled;
    std::optional<SimulatorCatalogError> listingError;
    std::optional<PrivateFiles::WriteError> storageError;

    static SimulatorListingError cancelled() { return {}; }
    static SimulatorListingError listing(SimulatorCatalogError error);
    static SimulatorListingError storage(PrivateFiles::WriteError error);

    // Never shown as a failure.
    bool isCancellation() const;
    QString description() const;

    bool operator==(const SimulatorListingError &) const = default;
};
