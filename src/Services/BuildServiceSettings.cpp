/*
 * Turns the JSON printed by xcodebuild's settings query into one record per target, with every
 * value flattened to text, then chooses the runnable application and locates it on disk.
 * parseBuildSettings feeds runnableBuildSettings, which maps the destination to an SDK name with
 * sdkPlatformName and ranks candidates with productScore. The chosen record goes to builtProduct,
 * which resolves the application path, bundle identifier and executable. The functions keep no
 * state, so the only order between them is the data each needs.
 */
#include "BuildService.h"
#include "Platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

// Reading xcodebuild's build settings and choosing the application a build produced.

namespace {

// Settings are compared as text later, so every JSON type gets one: 3.0 becomes "3", 2.5 becomes
// "2.5" (up to 17 significant digits), arrays and objects become compact JSON, null becomes
// "null", and undefined becomes an empty string.
QString plainText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (number == static_cast<double>(static_cast<qint64>(number)))
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QString folderPath(QString path)
{
    // A lone "/" is kept so the root is never emptied; "/Build/Debug//" becomes "/Build/Debug", so
    // callers can append "/" and a name without doubling the slash.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// "CFBundleIdentifier" of the property list at `path` when it holds one as a text, even empty.
std::optional<QString> bundleIdentifierInPropertyList(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const auto list = PropertyList::fromFile(path);
    if (!list || list->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant identifier = list->toMap().value(QStringLiteral("CFBundleIdentifier"));
    if (identifier.typeId() != QMetaType::QString)
        return std::nullopt;
    return identifier.toString();
}

} // namespace

std::expected<QList<BuildService::BuildSettingsRecord>, BuildServiceError>
BuildService::parseBuildSettings(const QString &output)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8(), &parseError);
    // Text that is not JSON is a different failure from JSON of the wrong shape, and only the
    // first keeps the reader's own message.
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(
                BuildServiceError::unreadableBuildSettings(parseError.errorString()));
    if (!document.isArray())
        return std::unexpected(BuildServiceError::malformedBuildSettings());

    QList<BuildSettingsRecord> records;
    const QJsonArray entries = document.array();
    for (const QJsonValue &entry : entries) {
        // One entry that is not an object rejects the whole output, while an object without a
        // settings object is only skipped. An empty array gives an empty list, not an error.
        if (!entry.isObject())
            return std::unexpected(BuildServiceError::malformedBuildSettings());
        const QJsonObject object = entry.toObject();
        const QJsonValue settingsValue = object.value(QStringLiteral("buildSettings"));
        if (!settingsValue.isObject())
            continue;
        BuildSettingsRecord record;
        const QJsonObject settings = settingsValue.toObject();
        for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
            record.settings.insert(it.key(), plainText(it.value()));
        const QJsonValue target = object.value(QStringLiteral("target"));
        // The entry's own target name wins; otherwise the TARGET_NAME setting is used, or an empty
        // name when that is missing too.
        record.target = target.isString() ? target.toString()
                                          : record.settings.value(QStringLiteral("TARGET_NAME"));
        records.append(std::move(record));
    }
    return records;
}

QString BuildService::sdkPlatformName(const RunDestination &destination)
{
    const QString platform = destination.platform.toLower();
    struct Rule
    {
        QLatin1StringView text;
        bool contains;
        QLatin1StringView sdk;
    };
    // Simulator rules match anywhere in the lower-cased text, device rules only the whole text.
    // For example, "iOS Simulator" gives "iphonesimulator" and "iOS" gives "iphoneos", while
    // "macOS" or "iPadOS" matches no rule and falls to "macosx".
    static constexpr Rule rules[] = {
            {QLatin1StringView("ios simulator"), true, QLatin1StringView("iphonesimulator")},
            {QLatin1StringView("ios"), false, QLatin1StringView("iphoneos")},
            {QLatin1StringView("tvos simulator"), true, QLatin1StringView("appletvsimulator")},
            {QLatin1StringView("tvos"), false, QLatin1StringView("appletvos")},
            {QLatin1StringView("watchos simulator"), true, QLatin1StringView("watchsimulator")},
            {QLatin1StringView("watchos"), false, QLatin1StringView("watchos")},
            {QLatin1StringView("visionos simulator"), true, QLatin1StringView("xrsimulator")},
            {QLatin1StringView("visionos"), false, QLatin1StringView("xros")},
    };
    for (const Rule &rule : rules) {
        if (rule.contains ? platform.contains(rule.text) : platform == rule.text)
            return rule.sdk;
    }
    return QStringLiteral("macosx");
}

int BuildService::productScore(const BuildSettingsRecord &record,
                               const QString &sdkName,
                               const QString &scheme)
{
    const auto setting = [&record](const char *name) {
        return record.settings.value(QLatin1String(name));
    };
    // The platform match alone outweighs all other points together (30 + 20 + 20 + 5 = 75 < 100),
    // so a record for the destination's SDK beats any record for another SDK. A record matching
    // everything scores 175.
    int score = 0;
    if (setting("PLATFORM_NAME") == sdkName)
        score += 100;
    if (record.target == scheme || setting("TARGET_NAME") == scheme)
        score += 30;
    if (setting("MACH_O_TYPE") == QLatin1String("mh_execute"))
        score += 20;
    if (setting("PRODUCT_TYPE") == QLatin1String("com.apple.product-type.application"))
        score += 20;
    if (setting("SKIP_INSTALL") == QLatin1String("NO"))
        score += 5;
    return score;
}

std::optional<BuildService::BuildSettingsRecord> BuildService::runnableBuildSettings(
        const QList<BuildSettingsRecord> &records,
        const RunDestination &destination,
        const QString &scheme)
{
    const QString sdkName = sdkPlatformName(destination);
    std::optional<BuildSettingsRecord> best;
    int bestScore = 0;
    for (const BuildSettingsRecord &record : records) {
        const auto &settings = record.settings;
        const auto productName = settings.constFind(QStringLiteral("FULL_PRODUCT_NAME"));
        // Only records whose wrapper extension is "app" and whose product name ends in ".app"
        // qualify. A product type containing "app-extension" is dropped, and a record with no
        // settings never qualifies.
        const bool isCandidate = !settings.isEmpty()
                && settings.value(QStringLiteral("WRAPPER_EXTENSION")) == QLatin1String("app")
                && productName != settings.constEnd()
                && productName->endsWith(QLatin1String(".app"))
                && !settings.value(QStringLiteral("PRODUCT_TYPE"))
                            .contains(QLatin1String("app-extension"));
        if (!isCandidate)
            continue;
        const int score = productScore(record, sdkName, scheme);
        // The first candidate is taken even at score 0, and the strict comparison keeps the
        // earliest of equal scores. With no candidate the result is none.
        if (!best || score > bestScore) {
            best = record;
            bestScore = score;
        }
    }
    return best;
}

std::expected<BuiltProduct, BuildServiceError> BuildService::builtProduct(
        const BuildSettingsRecord &record, const QString &derivedDataPath)
{
    const auto &settings = record.settings;
    const auto buildFolder = settings.constFind(QStringLiteral("TARGET_BUILD_DIR"));
    const auto productName = settings.constFind(QStringLiteral("FULL_PRODUCT_NAME"));
    // Without both the build folder and the product name there is no path to check, so this counts
    // as a settings-shape failure rather than a missing application.
    if (buildFolder == settings.constEnd() || productName == settings.constEnd())
        return std::unexpected(BuildServiceError::malformedBuildSettings());

    // For example, TARGET_BUILD_DIR "/DD/Build/Products/Debug-iphonesimulator/" and
    // FULL_PRODUCT_NAME "App.app" give "/DD/Build/Products/Debug-iphonesimulator/App.app".
    const QString applicationPath = folderPath(*buildFolder) + QLatin1Char('/') + *productName;
    const QUrl applicationURL = QUrl::fromLocalFile(applicationPath);
    if (!QFileInfo::exists(applicationPath))
        return std::unexpected(BuildServiceError::missingBuiltApplication(applicationURL));

    QString bundleIdentifier = settings.value(QStringLiteral("PRODUCT_BUNDLE_IDENTIFIER"));
    // The Contents/Info.plist layout is tried before an Info.plist at the bundle's top, and the
    // second is read only when the first yields no text value at all.
    if (bundleIdentifier.isEmpty()) {
        bundleIdentifier = bundleIdentifierInPropertyList(applicationPath
                                                          + QStringLiteral("/Contents/Info.plist"))
                                   .or_else([&] {
                                       return bundleIdentifierInPropertyList(
                                               applicationPath + QStringLiteral("/Info.plist"));
                                   })
                                   .value_or(QString());
    }
    if (bundleIdentifier.isEmpty())
        return std::unexpected(BuildServiceError::missingBundleIdentifier(applicationURL));

    std::optional<QUrl> executableURL;
    const QString executablePath = settings.value(QStringLiteral("EXECUTABLE_PATH"));
    // EXECUTABLE_PATH is joined to the same trimmed build folder as the application, not to the
    // application itself; without it the executable stays unknown.
    if (!executablePath.isEmpty())
        executableURL
                = QUrl::fromLocalFile(folderPath(*buildFolder) + QLatin1Char('/') + executablePath);

    return BuiltProduct{applicationURL,
                        executableURL,
                        bundleIdentifier,
                        record.target,
                        settings.value(QStringLiteral("PLATFORM_NAME")),
                        QUrl::fromLocalFile(derivedDataPath)};
}
