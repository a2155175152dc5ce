#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// The support e-mail the About pane offers: a prompt and a few facts about this copy, as a
// mailto URL that opens the user's mail program with subject and body filled in. Nothing is sent
// by the application itself.
struct SupportEmailDraft
{
    struct Diagnostics
    {
        QString applicationName;
        std::optional<QString> shortVersion;
        std::optional<QString> buildVersion;
        QString operatingSystemVersion;
        QString architecture;

        // The running application: names and versions from the bundle's Info values, the
        // system's pretty name, and the processor architecture this build was compiled for.
        static Diagnostics current(const QVariantMap &infoDictionary);
        // The Info value as text, trimmed; none when absent, not text or blank.
        static std::optional<QString> bundleString(const QString &key,
                                                   const QVariantMap &infoDictionary);

        QString applicationDescription() const;

        bool operator==(const Diagnostics &) const = default;
    };

    static const QString supportAddress;

    Diagnostics diagnostics;

    QString body() const;
    // "mailto:<address>?subject=…&body=…", both parts percent-encoded to the unreserved characters.
    std::optional<QUrl> mailtoURL() const;
    // The characters left as they are: RFC 3986's unreserved set.
    static const QByteArray &queryAllowedCharacters();

    bool operator==(const SupportEmailDraft &) const = default;
};
