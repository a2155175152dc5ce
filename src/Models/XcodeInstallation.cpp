/*
 * Derives a display name and device-viewer locations from an installation's paths, and converts it
 * to and from JSON. fromJson reads the five keys that toJson writes, in order, and returns the
 * error of the first one that is missing or of the wrong type. qHash combines the same five fields
 * that equality compares, so equal installations hash alike.
 */
#include "XcodeInstallation.h"

#include "Models/JsonReading.h"
#include "Models/PathText.h"

#include <QHashFunctions>

namespace {

QUrl folderInside(const QString &base, QLatin1StringView relativePath)
{
    // Trailing slashes are dropped and exactly one is added. For example,
    // "/Applications/Xcode.app/" and "/Applications/Xcode.app" both lead to
    // "/Applications/Xcode.app/Contents/…".
    QString path = PathText::withoutTrailingSlashes(base).toString();
    if (!path.endsWith(u'/'))
        path += u'/';
    return QUrl::fromLocalFile(path + relativePath);
}

} // namespace

QString XcodeInstallation::displayName() const
{
    const QString name
            = PathText::withoutPathExtension(PathText::lastPathComponent(appPath)).toString();
    // With an empty version the name stands alone, with no trailing space.
    if (version.isEmpty())
        return name;
    return name + u' ' + version;
}

QList<QUrl> XcodeInstallation::destinationViewerCandidates() const
{
    // The first candidate is built from appPath and the second from developerDirectory, since they
    // are separate fields that need not agree.
    return {folderInside(appPath, QLatin1StringView("Contents/Applications/DeviceHub.app")),
            folderInside(developerDirectory, QLatin1StringView("Applications/Simulator.app"))};
}

QJsonObject XcodeInstallation::toJson() const
{
    // These key names must match the ones fromJson reads, or a saved installation will not load
    // back.
    return QJsonObject{{QStringLiteral("appPath"), appPath},
                       {QStringLiteral("developerDirectory"), developerDirectory},
                       {QStringLiteral("version"), version},
                       {QStringLiteral("buildVersion"), buildVersion},
                       {QStringLiteral("isCurrent"), isCurrent}};
}

JsonResult<XcodeInstallation> XcodeInstallation::fromJson(const QJsonObject &object)
{
    // The order of these checks decides which error is reported when several keys are bad: appPath
    // first.
    auto appPath = Json::requiredString(object, QStringLiteral("appPath"));
    if (!appPath)
        return std::unexpected(appPath.error());
    auto developerDirectory = Json::requiredString(object, QStringLiteral("developerDirectory"));
    if (!developerDirectory)
        return std::unexpected(developerDirectory.error());
    auto version = Json::requiredString(object, QStringLiteral("version"));
    if (!version)
        return std::unexpected(version.error());
    auto buildVersion = Json::requiredString(object, QStringLiteral("buildVersion"));
    if (!buildVersion)
        return std::unexpected(buildVersion.error());
    auto isCurrent = Json::requiredBool(object, QStringLiteral("isCurrent"));
    if (!isCurrent)
        return std::unexpected(isCurrent.error());
    return XcodeInstallation{std::move(*appPath),
                             std::move(*developerDirectory),
                             std::move(*version),
                             std::move(*buildVersion),
                             *isCurrent};
}

size_t qHash(const XcodeInstallation &installation, size_t seed) noexcept
{
    // isCurrent is hashed too, so the same installation hashes differently once another Xcode is
    // selected.
    return qHashMulti(seed,
                      installation.appPath,
                      installation.developerDirectory,
                      installation.version,
                      installation.buildVersion,
                      installation.isCurrent);
}
