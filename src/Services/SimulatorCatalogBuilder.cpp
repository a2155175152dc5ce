/*
 * Builds a SimulatorCatalog from a raw SimulatorCatalogEnvelope. Device types go into a table
 * keyed by identifier, runtimes with one identifier are merged into one runtime, and each device
 * is joined with its type and its runtime's name before the three lists are sorted. In build the
 * order of steps matters: the top-level types are copied before the runtimes' own types are
 * stored, so the fallback in supportedIdentifiers sees only top-level types while device lookups
 * see both. Records with an empty identifier or udid are dropped, and every sort is stable.
 */
#include "SimulatorCatalogBuilder.h"

#include "Models/StandardOrder.h"
#include "Services/PlainTextOrder.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace {

using Envelope = SimulatorCatalogEnvelope;

// Device types by identifier. A later record replaces an earlier one in its place, so the
// order of first appearance is kept and the result does not depend on hashing.
class DeviceTypeTable
{
public:
    void store(const Envelope::RawDeviceType &raw)
    {
        if (raw.identifier.isEmpty())
            return;
        SimulatorDeviceType type{raw.identifier,
                                 raw.name,
                                 raw.productFamily,
                                 raw.minRuntimeVersionString,
                                 raw.maxRuntimeVersionString};
        // A repeat takes the first one's place: types A, B, then a new A give [new A, B], and A's
        // index still points at position 0.
        if (const auto found = m_index.constFind(raw.identifier); found != m_index.cend()) {
            m_types[*found] = std::move(type);
            return;
        }
        m_index.insert(raw.identifier, m_types.size());
        m_types.append(std::move(type));
    }

    const SimulatorDeviceType *find(const QString &identifier) const
    {
        const auto found = m_index.constFind(identifier);
        // The pointer is into m_types, so a later store that appends can leave it dangling; build
        // looks types up only after all stores.
        return found == m_index.cend() ? nullptr : &m_types.at(*found);
    }

    const QList<SimulatorDeviceType> &values() const { return m_types; }

private:
    QList<SimulatorDeviceType> m_types;
    QHash<QString, qsizetype> m_index;
};

bool availability(const std::optional<bool> &isAvailable,
                  const std::optional<QString> &availabilityError)
{
    // An explicit flag wins; without one, a record is available exactly when it has no error:
    // (none, none) is true, (none, "x") is false, (false, none) is false.
    return isAvailable.value_or(!availabilityError.has_value());
}

bool versionInRange(const QString &version, const SimulatorDeviceType &type)
{
    // Triples compare element by element, so "17.2" passes a minimum of "17.0" and a maximum of
    // "17.4"; a bound that is absent leaves that side open.
    const auto triple = SimulatorCatalogBuilder::versionTriple(version);
    if (type.minRuntimeVersion
        && triple < SimulatorCatalogBuilder::versionTriple(*type.minRuntimeVersion))
        return false;
    if (type.maxRuntimeVersion
        && triple > SimulatorCatalogBuilder::versionTriple(*type.maxRuntimeVersion))
        return false;
    return true;
}

QStringList supportedIdentifiers(const Envelope::RawRuntime &raw,
                                 const QList<SimulatorDeviceType> &topLevelTypes)
{
    QStringList identifiers;
    for (const Envelope::RawDeviceType &type :
         raw.supportedDeviceTypes.value_or(QList<Envelope::RawDeviceType>())) {
        if (!type.identifier.isEmpty())
            identifiers.append(type.identifier);
    }
    // Also when every listed type had an empty identifier.
    if (!identifiers.isEmpty())
        return identifiers;
    // Older tools list no device types under a runtime: take the top-level ones that fit.
    for (const SimulatorDeviceType &type : topLevelTypes) {
        if (SimulatorCatalogBuilder::platformMatches(raw.platform, type.productFamily)
            && versionInRange(raw.version, type))
            identifiers.append(type.identifier);
    }
    return identifiers;
}

// One runtime record as read, before records with the same identifier are merged.
struct RuntimeRecord
{
    // Points into the caller's list, which outlives every use in mergedRuntimes.
    const Envelope::RawRuntime *raw = nullptr;
    bool isAvailable = false;
    QStringList supported;
};

// Available records win; the first record used names the runtime.
SimulatorRuntime merged(const QList<RuntimeRecord> &group)
{
    // Example: an unavailable record listing X, then available records listing Y and Y, Z give a
    // runtime named by the second record, available, supporting X-free sortedUnique(Y, Y, Z).
    const bool anyAvailable = std::any_of(
            group.cbegin(), group.cend(), [](const RuntimeRecord &r) { return r.isAvailable; });
    QList<RuntimeRecord> used;
    std::copy_if(group.cbegin(),
                 group.cend(),
                 std::back_inserter(used),
                 [&](const RuntimeRecord &r) { return !anyAvailable || r.isAvailable; });
    QStringList supported;
    for (const RuntimeRecord &record : std::as_const(used))
        supported += record.supported;
    // Never empty: a group has at least one record, and when any is available that one passes the
    // filter.
    const Envelope::RawRuntime &first = *used.first().raw;
    return SimulatorRuntime{first.identifier,
                            first.name,
                            first.platform,
                            first.version,
                            anyAvailable,
                            PlainTextOrder::sortedUnique(supported)};
}

QList<SimulatorRuntime> mergedRuntimes(const QList<Envelope::RawRuntime> &raws,
                                       const QList<SimulatorDeviceType> &topLevelTypes)
{
    // QHash iteration order is unspecified, so this list keeps the order of first appearance for
    // the merged result.
    QList<QString> order;
    QHash<QString, QList<RuntimeRecord>> groups;
    for (const Envelope::RawRuntime &raw : raws) {
        if (raw.identifier.isEmpty())
            continue;
        if (!groups.contains(raw.identifier))
            order.append(raw.identifier);
        groups[raw.identifier].append(
                RuntimeRecord{&raw,
                              availability(raw.isAvailable, raw.availabilityError),
                              supportedIdentifiers(raw, topLevelTypes)});
    }
    QList<SimulatorRuntime> runtimes;
    runtimes.reserve(order.size());
    for (const QString &identifier : std::as_const(order))
        runtimes.append(merged(groups.value(identifier)));

    // By platform, newest version first, then identifier.
    std::stable_sort(runtimes.begin(),
                     runtimes.end(),
                     [](const SimulatorRuntime &a, const SimulatorRuntime &b) {
                         if (const int platform = StandardOrder::compare(a.platform, b.platform))
                             return platform < 0;
                         // A positive comparison sorts first, so for one platform the version
                         // StandardOrder ranks higher comes earlier.
                         if (const int version = StandardOrder::compare(a.version, b.version))
                             return version > 0;
                         return StandardOrder::lessThan(a.identifier, b.identifier);
                     });
    return runtimes;
}

qint64 versionPiece(QStringView piece)
{
    // Only an optional single sign followed by digits is read: "3" gives 3, "-2" gives -2, "4b"
    // and "" give 0.
    QStringView digits = piece;
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.sliced(1);
    if (digits.isEmpty() || !std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        }))
        return 0;
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok, 10);
    // A number too large for qint64 fails the conversion and also gives 0.
    return ok ? value : 0;
}

} // namespace

namespace SimulatorCatalogBuilder {

std::array<qint64, 3> versionTriple(const QString &version)
{
    std::array<qint64, 3> triple{0, 0, 0};
    const QList<QStringView> pieces = QStringView(version).split(u'.', Qt::SkipEmptyParts);
    for (qsizetype index = 0; index < pieces.size() && index < 3; ++index)
        triple[static_cast<size_t>(index)] = versionPiece(pieces.at(index));
    return triple;
}

bool platformMatches(const QString &runtimePlatform, const QString &productFamily)
{
    // Matching is case-insensitive and by substring: "iOS" with the family "iPad" matches; a
    // platform not named here, such as "macOS", matches no family.
    const QString platform = runtimePlatform.toLower();
    const QString family = productFamily.toLower();
    const auto has = [&](const char *word) {
        return family.contains(QLatin1StringView(word));
    };
    if (platform == QLatin1StringView("ios"))
        return has("iphone") || has("ipad") || has("ipod");
    if (platform == QLatin1StringView("tvos"))
        return has("tv");
    if (platform == QLatin1StringView("watchos"))
        return has("watch");
    if (platform == QLatin1StringView("xros") || platform == QLatin1StringView("visionos"))
        return has("vision");
    return false;
}

SimulatorCatalog build(const SimulatorCatalogEnvelope &envelope)
{
    DeviceTypeTable types;
    for (const Envelope::RawDeviceType &type : envelope.deviceTypes)
        types.store(type);
    // Copied before the runtime-level types are stored, so runtimes that list no types fall back
    // on top-level types only.
    const QList<SimulatorDeviceType> topLevelTypes = types.values();
    // Stored after the top-level types, a runtime's record of an identifier replaces the top-level
    // one in place, and a later runtime's replaces an earlier one's.
    for (const Envelope::RawRuntime &runtime : envelope.runtimes) {
        for (const Envelope::RawDeviceType &type :
             runtime.supportedDeviceTypes.value_or(QList<Envelope::RawDeviceType>()))
            types.store(type);
    }

    SimulatorCatalog catalog;
    catalog.runtimes = mergedRuntimes(envelope.runtimes, topLevelTypes);
    QHash<QString, QString> runtimeNames;
    for (const SimulatorRuntime &runtime : std::as_const(catalog.runtimes))
        runtimeNames.insert(runtime.identifier, runtime.name);

    // Each key is treated as a runtime identifier; a key no merged runtime has becomes its own
    // runtime name.
    for (auto it = envelope.devices.cbegin(); it != envelope.devices.cend(); ++it) {
        for (const Envelope::RawDevice &raw : it.value()) {
            if (raw.udid.isEmpty())
                continue;
            // A device without a type identifier, or with one the table lacks, gets no type name
            // or product family.
            const SimulatorDeviceType *type
                    = raw.deviceTypeIdentifier ? types.find(*raw.deviceTypeIdentifier) : nullptr;
            catalog.devices.append(SimulatorDevice{
                    raw.udid,
                    raw.name,
                    raw.state,
                    it.key(),
                    runtimeNames.value(it.key(), it.key()),
                    raw.deviceTypeIdentifier,
                    type ? std::optional(type->name) : std::nullopt,
                    type ? std::optional(type->productFamily) : std::nullopt,
                    availability(raw.isAvailable, raw.availabilityError),
                    raw.dataPathSize,
            });
        }
    }
    // Grouped by runtime name, then by device name; equal entries keep the order in which the
    // map's iteration added them.
    std::stable_sort(catalog.devices.begin(),
                     catalog.devices.end(),
                     [](const SimulatorDevice &a, const SimulatorDevice &b) {
                         if (const int runtime
                             = StandardOrder::compare(a.runtimeName, b.runtimeName))
                             return runtime < 0;
                         return StandardOrder::lessThan(a.name, b.name);
                     });

    // Includes the types that only runtimes listed, in first-appearance order before this sort.
    catalog.deviceTypes = types.values();
    std::stable_sort(catalog.deviceTypes.begin(),
                     catalog.deviceTypes.end(),
                     [](const SimulatorDeviceType &a, const SimulatorDeviceType &b) {
                         if (const int family
                             = StandardOrder::compare(a.productFamily, b.productFamily))
                             return family < 0;
                         return StandardOrder::lessThan(a.name, b.name);
                     });
    return catalog;
}

} // namespace SimulatorCatalogBuilder
