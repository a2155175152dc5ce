/*
 * Answers questions about one simulator listing: which runtimes are available, which device types
 * a runtime supports, and which runtime to preselect. The lists are only read. Results keep
 * catalog order, except device types, which are re-sorted with StandardOrder. Platforms are
 * compared after normalizedPlatform folds case, removes " simulator" and maps xros to visionos.
 */
#include "SimulatorCatalog.h"

#include "Models/StandardOrder.h"

#include <QSet>

#include <algorithm>

namespace {

// "iOS Simulator" and "ios" name one platform, and so do "xrOS" and "visionOS".
QString normalizedPlatform(const QString &platform)
{
    QString text = platform.toLower();
    // Lower-casing first lets removal match any case: "iOS Simulator" becomes "ios simulator" and
    // then "ios"; trimming clears spaces left around the removed words.
    text.remove(QLatin1StringView(" simulator"));
    text = text.trimmed();
    if (text == QLatin1StringView("xros"))
        return QStringLiteral("visionos");
    return text;
}

} // namespace

QList<SimulatorRuntime> SimulatorCatalog::availableRuntimes() const
{
    QList<SimulatorRuntime> result;
    std::copy_if(runtimes.cbegin(),
                 runtimes.cend(),
                 std::back_inserter(result),
                 [](const SimulatorRuntime &runtime) { return runtime.isAvailable; });
    return result;
}

QList<SimulatorDeviceType> SimulatorCatalog::deviceTypesSupportedByRuntime(
        const QString &runtimeIdentifier) const
{
    // Only the first runtime with the identifier is used.
    const auto runtime
            = std::find_if(runtimes.cbegin(), runtimes.cend(), [&](const SimulatorRuntime &r) {
                  return r.identifier == runtimeIdentifier;
              });
    if (runtime == runtimes.cend())
        return {};

    // The result follows deviceTypes order, not the runtime's list, and an identifier with no
    // device type in the catalog is dropped.
    const QSet<QString> supported(runtime->supportedDeviceTypeIdentifiers.cbegin(),
                                  runtime->supportedDeviceTypeIdentifiers.cend());
    QList<SimulatorDeviceType> result;
    std::copy_if(
            deviceTypes.cbegin(),
            deviceTypes.cend(),
            std::back_inserter(result),
            [&](const SimulatorDeviceType &type) { return supported.contains(type.identifier); });
    // The sort is stable, so types that compare equal in both family and name keep their catalog
    // order.
    std::stable_sort(result.begin(),
                     result.end(),
                     [](const SimulatorDeviceType &a, const SimulatorDeviceType &b) {
                         if (const int family
                             = StandardOrder::compare(a.productFamily, b.productFamily))
                             return family < 0;
                         return StandardOrder::compare(a.name, b.name) < 0;
                     });
    return result;
}

std::optional<SimulatorRuntime> SimulatorCatalog::defaultRuntime(
        const std::optional<QString> &platform) const
{
    const QList<SimulatorRuntime> candidates = availableRuntimes();
    if (candidates.isEmpty())
        return std::nullopt;
    // An absent or empty platform skips matching.
    if (!platform || platform->isEmpty())
        return candidates.first();
    const QString wanted = normalizedPlatform(*platform);
    for (const SimulatorRuntime &runtime : candidates) {
        if (normalizedPlatform(runtime.platform) == wanted)
            return runtime;
    }
    // With no available runtime of the wanted platform, the first available one is offered instead
    // of nothing.
    return candidates.first();
}
