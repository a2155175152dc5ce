#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// Whether this build can update itself: a secure feed address and the public key that signs
// what the feed offers, both from the Info values. Without both, no updater is ever created.
struct UpdateConfiguration
{
    // The Info keys the updater reads.
    static const QString feedURLKey;
    static const QString publicEDKeyKey;

    QUrl feedURL;
    QString publicEDKey; // Base64 text exactly as found

    // None at the first missing or malformed value: an https feed with a host, and a key that is
    // standard Base64 (no white space, padded) of exactly 32 bytes.
    static std::optional<UpdateConfiguration> fromInfoDictionary(const QVariantMap &infoDictionary);

    bool operator==(const UpdateConfiguration &) const = default;
};
