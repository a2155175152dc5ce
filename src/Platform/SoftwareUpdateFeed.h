#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <expected>

// What the update feed announces: the newest build with its marketing version and the page where
// it can be downloaded. The feed is a small JSON object served over https:
//   {"version": "42", "shortVersion": "1.2.0", "downloadURL": "https://…"}
struct SoftwareUpdateFeed
{
    struct Error
    {
        QString reason;
        QString description() const;
        bool operator==(const Error &) const = default;
    };

    QString version; // the build number, compared with the running build's
    QString shortVersion; // shown to the user
    QUrl downloadURL; // https only

    [[nodiscard]] static std::expected<SoftwareUpdateFeed, Error> parse(const QByteArray &data);
    // True when the feed's build is newer than the given one (digit runs compared by value).
    bool isNewerThan(const QString &buildVersion) const;

    bool operator==(const SoftwareUpdateFeed &) const = default;
};
