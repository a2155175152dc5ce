/*
 * Derives a destination's identity, kind, runnability, symbol name and subtitle from its stored
 * texts on every call, mostly with case-insensitive word tests. It also moves the stored fields to
 * and from JSON and mixes them into a hash that follows equality.
 */
#include "RunDestination.h"

#include "Models/DeviceSymbols.h"
#include "Models/JsonReading.h"
#include "Models/JsonWriting.h"
#include "Models/ValueHashing.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace {

using SymbolRule = std::pair<QLatin1StringView, QLatin1StringView>;

// Looked up exactly, after " simulator" has been taken out of the lower-cased platform.
constexpr SymbolRule platformSymbols[] = {
        {QLatin1StringView("macos"), QLatin1StringView("laptopcomputer")},
        {QLatin1StringView("ios"), QLatin1StringView("iphone")},
        {QLatin1StringView("ipados"), QLatin1StringView("ipad")},
        {QLatin1StringView("tvos"), QLatin1StringView("appletv")},
        {QLatin1StringView("watchos"), QLatin1StringView("applewatch")},
        {QLatin1StringView("xros"), QLatin1StringView("vision.pro")},
        {QLatin1StringView("visionos"), QLatin1StringView("vision.pro")},
};

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs are trimmed, not other whitespace; the result is a view into the caller's
// string.
QStringView trimSpacesAndTabs(QStringView text)
{
    while (!text.isEmpty() && isSpaceOrTab(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isSpaceOrTab(text.back()))
        text.chop(1);
    return text;
}

} // namespace

QString RunDestination::id() const
{
    // Platform "iOS Simulator" with identifier "ABC" gives "iOS Simulator|ABC".
    return platform + u'|' + identifier;
}

RunDestinationKind RunDestination::kind() const
{
    // Any platform that mentions "simulator", in any case, is a simulator, and this test runs
    // before the exact macOS match. Any other platform is a device.
    if (platform.contains(QLatin1StringView("Simulator"), Qt::CaseInsensitive))
        return RunDestinationKind::simulator;
    if (platform.compare(QLatin1StringView("macOS"), Qt::CaseInsensitive) == 0)
        return RunDestinationKind::mac;
    return RunDestinationKind::device;
}

bool RunDestination::isRunnable() const
{
    // An ineligible destination, or one with an empty identifier, is never runnable, whatever its
    // name.
    if (!isEligible || identifier.isEmpty())
        return false;
    if (name.toLower().startsWith(QLatin1StringView("any ")))
        return false;
    // An identifier that holds "placeholder" or "generic" in any case is refused as well, for
    // example one ending in ":placeholder".
    const QString lowerIdentifier = identifier.toLower();
    return !lowerIdentifier.contains(QLatin1StringView("placeholder"))
            && !lowerIdentifier.contains(QLatin1StringView("generic"));
}

QString RunDestination::symbolName() const
{
    const QString lowerName = name.toLower();
    // A symbol found from the words of the lower-cased name wins over every rule below.
    if (auto symbol = DeviceSymbols::forHardwareWords(lowerName))
        return *symbol;
    // Any name that contains "mac" after lower-casing, such as "My Mac", gets the laptop symbol
    // before the platform is looked at.
    if (lowerName.contains(QLatin1StringView("mac")))
        return QStringLiteral("laptopcomputer");

    QString lowerPlatform = platform.toLower();
    // Removing the suffix turns "iOS Simulator" into "ios", which the table maps to "iphone", and
    // "visionOS Simulator" into "visionos", which maps to "vision.pro".
    lowerPlatform.remove(QLatin1StringView(" simulator"));
    // Without this trim, spaces or tabs around the platform text would keep the exact table lookup
    // from matching.
    const QStringView bare = trimSpacesAndTabs(lowerPlatform);
    for (const auto &[platformText, symbol] : platformSymbols) {
        if (bare == platformText)
            return symbol;
    }

    // A platform that no rule matched falls back by kind; for example, "DriverKit" gets "iphone"
    // when its name gave no symbol either.
    return kind() == RunDestinationKind::mac ? QStringLiteral("laptopcomputer")
                                             : QStringLiteral("iphone");
}

QString RunDestination::subtitle() const
{
    QStringList parts;
    // Platform "iOS Simulator" with OS "18.2" and no architecture gives "iOS Simulator · 18.2". A
    // value that is present but empty is skipped like an absent one.
    if (!platform.isEmpty())
        parts.append(platform);
    if (operatingSystem && !operatingSystem->isEmpty())
        parts.append(*operatingSystem);
    if (architecture && !architecture->isEmpty())
        parts.append(*architecture);
    return parts.join(QStringLiteral(" · "));
}

QJsonObject RunDestination::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("identifier"), identifier);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("platform"), platform);
    // An absent optional text leaves its key out, while properties and isEligible are always
    // written, even when the map is empty.
    Json::insertOptional(object, QStringLiteral("architecture"), architecture);
    Json::insertOptional(object, QStringLiteral("operatingSystem"), operatingSystem);
    object.insert(QStringLiteral("properties"), Json::fromStringMap(properties));
    object.insert(QStringLiteral("isEligible"), isEligible);
    Json::insertOptional(object, QStringLiteral("ineligibilityReason"), ineligibilityReason);
    return object;
}

JsonResult<RunDestination> RunDestination::fromJson(const QJsonObject &object)
{
    // Fields are read in a fixed order and the first failure is returned, so a record missing both
    // name and platform reports name.
    auto identifier = Json::requiredString(object, QStringLiteral("identifier"));
    if (!identifier)
        return std::unexpected(identifier.error());
    auto name = Json::requiredString(object, QStringLiteral("name"));
    if (!name)
        return std::unexpected(name.error());
    auto platform = Json::requiredString(object, QStringLiteral("platform"));
    if (!platform)
        return std::unexpected(platform.error());
    auto architecture = Json::optionalString(object, QStringLiteral("architecture"));
    if (!architecture)
        return std::unexpected(architecture.error());
    auto operatingSystem = Json::optionalString(object, QStringLiteral("operatingSystem"));
    if (!operatingSystem)
        return std::unexpected(operatingSystem.error());
    auto properties = Json::requiredStringMap(object, QStringLiteral("properties"));
    if (!properties)
        return std::unexpected(properties.error());
    auto isEligible = Json::requiredBool(object, QStringLiteral("isEligible"));
    if (!isEligible)
        return std::unexpected(isEligible.error());
    auto reason = Json::optionalString(object, QStringLiteral("ineligibilityReason"));
    if (!reason)
        return std::unexpected(reason.error());

    // This aggregate initialisation must follow the struct's member order: identifier, name,
    // platform, architecture, operatingSystem, properties, isEligible, ineligibilityReason.
    return RunDestination{std::move(*identifier),
                          std::move(*name),
                          std::move(*platform),
                          std::move(*architecture),
                          std::move(*operatingSystem),
                          std::move(*properties),
                          *isEligible,
                          std::move(*reason)};
}

size_t qHash(const RunDestination &destination, size_t seed) noexcept
{
    // Every field that operator== compares is mixed in, each step seeding the next, so equal
    // destinations hash alike.
    size_t result
            = qHashMulti(seed, destination.identifier, destination.name, destination.platform);
    result = ValueHashing::hashOptional(destination.architecture, result);
    result = ValueHashing::hashOptional(destination.operatingSystem, result);
    result = ValueHashing::hashStringMap(destination.properties, result);
    result = qHashMulti(result, destination.isEligible);
    return ValueHashing::hashOptional(destination.ineligibilityReason, result);
}
