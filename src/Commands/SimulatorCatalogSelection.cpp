/*
 * Picks the simulator runtime and device type a command works with, either from a client's
 * reference or from the simulator a configuration already names. configuredSimulator finds that
 * device and is passed to resolveSimulatorRuntime. The runtime it returns then limits
 * resolveSimulatorDeviceType to the device types that runtime supports. References match an item's
 * identifier or name, both ignoring case, while fallbacks from the configured simulator compare
 * identifiers exactly. Refusals suggest "<name>: <identifier>" lines.
 */
#include "SimulatorCatalogSelection.h"

#include "Commands/SelectionResolvers.h"
#include "Models/ControlCharacters.h"
#include "Models/RunDestinationKind.h"

#include <QStringList>

#include <algorithm>

namespace {

using SelectionResolvers::namesEqual;
using SelectionResolvers::quoted;

// Lists each item as "<escaped name>: <identifier>", in the order given.
template<typename Item>
QStringList suggestions(const QList<Item> &items)
{
    QStringList result;
    result.reserve(items.size());
    for (const Item &item : items)
        result.append(ControlCharacters::escaped(item.name) + QStringLiteral(": ")
                      + item.identifier);
    return result;
}

// The identifier is tried before the name; either way an item is taken once.
template<typename Item>
QList<Item> matching(const QList<Item> &items, const QString &reference)
{
    QList<Item> result;
    // copy_if keeps input order. Both tests use namesEqual, so identifiers also match ignoring
    // case.
    std::copy_if(items.cbegin(), items.cend(), std::back_inserter(result), [&](const Item &item) {
        return namesEqual(item.identifier, reference) || namesEqual(item.name, reference);
    });
    return result;
}

// Used when no runtime can be inferred; it suggests only the catalog's available runtimes.
ServiceError runtimeRequired(const SimulatorCatalog &catalog)
{
    return {QStringLiteral("simulator_runtime_required"),
            QStringLiteral(
                    "Choose an installed runtime with --runtime, or use a configuration whose "
                    "destination is an available simulator."),
            suggestions(catalog.availableRuntimes())};
}

ServiceError deviceTypeRequired(const QList<SimulatorDeviceType> &compatible)
{
    return {QStringLiteral("simulator_device_type_required"),
            QStringLiteral("Choose a compatible device type with --device-type, or use a "
                           "configuration whose destination is an available simulator."),
            suggestions(compatible)};
}

} // namespace

namespace SimulatorCatalogSelection {

std::optional<SimulatorDevice> configuredSimulator(
        const std::optional<RunnerConfiguration> &configuration,
        const QList<SimulatorDevice> &devices)
{
    // Only a simulator destination names a device. Its identifier is looked up ignoring case among
    // available devices only, and the first hit wins.
    if (!configuration || configuration->destination.kind() != RunDestinationKind::simulator)
        return std::nullopt;
    const QString &udid = configuration->destination.identifier;
    const auto found
            = std::find_if(devices.cbegin(), devices.cend(), [&](const SimulatorDevice &d) {
                  return d.isAvailable && namesEqual(d.udid, udid);
              });
    if (found == devices.cend())
        return std::nullopt;
    return *found;
}

std::expected<SimulatorRuntime, ServiceError> resolveSimulatorRuntime(
        const std::optional<QString> &reference,
        const SimulatorCatalog &catalog,
        const std::optional<SimulatorDevice> &configuredSimulator)
{
    if (const std::optional<QString> wanted = SelectionResolvers::trimmedReference(reference)) {
        // Matches are taken from every runtime, available or not, so the refusals can tell an
        // unavailable runtime from a missing one.
        const QList<SimulatorRuntime> matches = matching(catalog.runtimes, *wanted);
        QList<SimulatorRuntime> available;
        std::copy_if(matches.cbegin(),
                     matches.cend(),
                     std::back_inserter(available),
                     [](const SimulatorRuntime &runtime) { return runtime.isAvailable; });
        // Cases run in order. One available match wins even if other matches are unavailable, and
        // a lone unavailable match is reported as such. Several available matches are ambiguous.
        // Anything else, including several matches none of them available, is not found.
        if (available.size() == 1)
            return available.first();
        if (matches.size() == 1)
            return std::unexpected(ServiceError{
                    QStringLiteral("simulator_runtime_unavailable"),
                    matches.first().name + QStringLiteral(" is installed but unavailable."),
                    {}});
        if (available.size() > 1)
            return std::unexpected(ServiceError{
                    QStringLiteral("ambiguous_selection"),
                    QStringLiteral("More than one available simulator runtime is named ")
                            + quoted(*wanted) + QStringLiteral(". Use its identifier."),
                    suggestions(available)});
        return std::unexpected(
                ServiceError{QStringLiteral("simulator_runtime_not_found"),
                             QStringLiteral("No available simulator runtime matches ")
                                     + quoted(*wanted) + QLatin1Char('.'),
                             suggestions(catalog.availableRuntimes())});
    }

    // Without a reference, the configured simulator's runtime identifier is looked up exactly. No
    // configured simulator, an empty catalog or an unknown identifier all ask for --runtime.
    if (!configuredSimulator || catalog.runtimes.isEmpty())
        return std::unexpected(runtimeRequired(catalog));
    const auto runtime = std::find_if(
            catalog.runtimes.cbegin(), catalog.runtimes.cend(), [&](const SimulatorRuntime &r) {
                return r.identifier == configuredSimulator->runtimeIdentifier;
            });
    if (runtime == catalog.runtimes.cend())
        return std::unexpected(runtimeRequired(catalog));
    // A runtime that is found but unavailable is refused without suggestions.
    if (!runtime->isAvailable)
        return std::unexpected(ServiceError{QStringLiteral("simulator_runtime_unavailable"),
                                            runtime->name + QStringLiteral(" is unavailable."),
                                            {}});
    return *runtime;
}

std::expected<SimulatorDeviceType, ServiceError> resolveSimulatorDeviceType(
        const std::optional<QString> &reference,
        const SimulatorRuntime &runtime,
        const SimulatorCatalog &catalog,
        const std::optional<SimulatorDevice> &configuredSimulator)
{
    // The runtime resolved earlier fixes which types are compatible, so both the reference and the
    // fallback search only these.
    const QList<SimulatorDeviceType> compatible
            = catalog.deviceTypesSupportedByRuntime(runtime.identifier);

    if (const std::optional<QString> wanted = SelectionResolvers::trimmedReference(reference)) {
        const QList<SimulatorDeviceType> matches = matching(compatible, *wanted);
        if (matches.size() == 1)
            return matches.first();
        if (matches.size() > 1)
            return std::unexpected(
                    ServiceError{QStringLiteral("ambiguous_selection"),
                                 QStringLiteral("More than one device type is named ")
                                         + quoted(*wanted) + QStringLiteral(" for ") + runtime.name
                                         + QStringLiteral(". Use its identifier."),
                                 suggestions(matches)});
        // A reference that matches in the whole catalog but not among compatible types is reported
        // as incompatible rather than not found.
        if (!matching(catalog.deviceTypes, *wanted).isEmpty())
            return std::unexpected(
                    ServiceError{QStringLiteral("simulator_device_type_incompatible"),
                                 QStringLiteral("The requested device type is not compatible with ")
                                         + runtime.name + QLatin1Char('.'),
                                 suggestions(compatible)});
        return std::unexpected(ServiceError{QStringLiteral("simulator_device_type_not_found"),
                                            QStringLiteral("No compatible device type matches ")
                                                    + quoted(*wanted) + QStringLiteral(" for ")
                                                    + runtime.name + QLatin1Char('.'),
                                            suggestions(compatible)});
    }

    // The configured device may record no device type. Then, as when its type is not compatible
    // with this runtime, the client must choose one.
    if (!configuredSimulator || !configuredSimulator->deviceTypeIdentifier)
        return std::unexpected(deviceTypeRequired(compatible));
    const auto type = std::find_if(
            compatible.cbegin(), compatible.cend(), [&](const SimulatorDeviceType &t) {
                return t.identifier == *configuredSimulator->deviceTypeIdentifier;
            });
    if (type == compatible.cend())
        return std::unexpected(deviceTypeRequired(compatible));
    return *type;
}

} // namespace SimulatorCatalogSelection
