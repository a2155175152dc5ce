#pragma once

#include "Commands/ServiceError.h"
#include "Models/RunnerConfiguration.h"
#include "Models/SimulatorCatalog.h"

#include <QList>
#include <QString>

#include <expected>
#include <optional>

// What the simulator commands read from one listing: the simulator a configuration runs on, and
// the runtime and device type a creation asks for. References are
// trimmed first; names and identifiers match ignoring case, but the defaults taken from a
// configuration's simulator match identifiers exactly. Every suggestion reads
// "<name>: <identifier>", in catalog order. Nothing here sorts or filters the catalog.
namespace SimulatorCatalogSelection {

// The first available listed device whose UDID is the configuration's simulator destination
// (ignoring case). An unavailable simulator never serves as a default, so it is passed over.
std::optional<SimulatorDevice> configuredSimulator(
        const std::optional<RunnerConfiguration> &configuration,
        const QList<SimulatorDevice> &devices);

// By identifier or name among all runtimes, then among the available ones; without a reference,
// the configured simulator's runtime.
std::expected<SimulatorRuntime, ServiceError> resolveSimulatorRuntime(
        const std::optional<QString> &reference,
        const SimulatorCatalog &catalog,
        const std::optional<SimulatorDevice> &configuredSimulator);

// By identifier or name among the device types the runtime supports; without a reference, the
// configured simulator's device type when the runtime supports it.
std::expected<SimulatorDeviceType, ServiceError> resolveSimulatorDeviceType(
        const std::optional<QString> &reference,
        const SimulatorRuntime &runtime,
        const SimulatorCatalog &catalog,
        const std::optional<SimulatorDevice> &configuredSimulator);

} // namespace SimulatorCatalogSelection
