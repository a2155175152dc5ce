/*
 * Parses and checks the update feed, then compares its build number with the running one. Each
 * check that fails returns at once with its own reason.
 */
#include "SoftwareUpdateFeed.h"

#include "Models/JsonReading.h"
#include "Models/StandardOrder.h"

QString SoftwareUpdateFeed::Error::description() const
{
    return QStringLiteral("The update feed could not be read: %1").arg(reason);
}

std::expected<SoftwareUpdateFeed, SoftwareUpdateFeed::Error> SoftwareUpdateFeed::parse(
        const QByteArray &data)
{
    const auto object = Json::parseObject(data);
    if (!object)
        return std::unexpected(Error{object.error().description()});
    // The three fields are required strings checked in order. The first missing or non-string one
    // gives the error, and only the version must also be non-blank.
    const auto version = Json::requiredString(*object, QStringLiteral("version"));
    if (!version)
        return std::unexpected(Error{version.error().description()});
    const auto shortVersion = Json::requiredString(*object, QStringLiteral("shortVersion"));
    if (!shortVersion)
        return std::unexpected(Error{shortVersion.error().description()});
    const auto download = Json::requiredString(*object, QStringLiteral("downloadURL"));
    if (!download)
        return std::unexpected(Error{download.error().description()});

    if (version->trimmed().isEmpty())
        return std::unexpected(Error{QStringLiteral("The version is empty.")});
    // The page is opened in the user's browser: only a secure web address may come from outside.
    const QUrl downloadURL(*download, QUrl::StrictMode);
    // The scheme is compared in lower case, so HTTPS also passes; an address without a host is
    // refused.
    if (!downloadURL.isValid() || downloadURL.scheme().toLower() != QLatin1String("https")
        || downloadURL.host().isEmpty()) {
        return std::unexpected(
                Error{QStringLiteral("The download address is not a secure web address.")});
    }
    return SoftwareUpdateFeed{version->trimmed(), shortVersion->trimmed(), downloadURL};
}

bool SoftwareUpdateFeed::isNewerThan(const QString &buildVersion) const
{
    // Only strictly greater counts: an equal build is not newer.
    return StandardOrder::compare(version, buildVersion) > 0;
}
