/*
 * Builds the support mail draft. Diagnostics gathers the application name and versions from the
 * bundle's Info values plus system facts, body lays them out under a prompt, and mailtoURL
 * percent-encodes the subject and body into the query. Encoding is done here by hand against
 * queryAllowedCharacters, and setQuery in StrictMode takes the result as already encoded.
 */
#include "SupportEmailDraft.h"

#include <QStringList>
#include <QSysInfo>

const QString SupportEmailDraft::supportAddress = QStringLiteral("support@dovemill.com");

namespace {

// Every UTF-8 byte outside the allowed set becomes %XX with upper-case digits.
QString percentEncoded(const QString &text)
{
    const QByteArray &allowed = SupportEmailDraft::queryAllowedCharacters();
    // Each UTF-8 byte is tested on its own, so a non-ASCII character becomes several escapes, and
    // a space becomes %20 and a newline %0A. Reserving three characters per byte covers the case
    // where every byte is escaped.
    const QByteArray utf8 = text.toUtf8();
    QString result;
    result.reserve(utf8.size() * 3);
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        if (allowed.contains(c)) {
            result.append(QLatin1Char(c));
        } else {
            // Going through unsigned char keeps bytes above 0x7F from indexing hex with a negative
            // value; the high nibble is written before the low one.
            const auto byte = static_cast<unsigned char>(c);
            result.append(u'%');
            result.append(QLatin1Char(hex[byte >> 4]));
            result.append(QLatin1Char(hex[byte & 0xF]));
        }
    }
    return result;
}

} // namespace

SupportEmailDraft::Diagnostics SupportEmailDraft::Diagnostics::current(
        const QVariantMap &infoDictionary)
{
    // A missing or blank name falls back to the built-in name, while missing versions stay absent.
    return Diagnostics{
            bundleString(QStringLiteral("CFBundleName"), infoDictionary)
                    .value_or(QStringLiteral("Quillstem")),
            bundleString(QStringLiteral("CFBundleShortVersionString"), infoDictionary),
            bundleString(QStringLiteral("CFBundleVersion"), infoDictionary),
            QSysInfo::prettyProductName(),
            QSysInfo::buildCpuArchitecture(),
    };
}

std::optional<QString> SupportEmailDraft::Diagnostics::bundleString(
        const QString &key, const QVariantMap &infoDictionary)
{
    const QVariant value = infoDictionary.value(key);
    // Only a value stored as a QString counts; a number under a version key is treated as absent
    // rather than converted.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString SupportEmailDraft::Diagnostics::applicationDescription() const
{
    // With short version 1.2 and build 45 this gives "<name> 1.2 (45)"; with only the build it
    // gives "<name> build 45".
    if (shortVersion && buildVersion)
        return QStringLiteral("%1 %2 (%3)").arg(applicationName, *shortVersion, *buildVersion);
    if (shortVersion)
        return QStringLiteral("%1 %2").arg(applicationName, *shortVersion);
    if (buildVersion)
        return QStringLiteral("%1 build %2").arg(applicationName, *buildVersion);
    return applicationName + QStringLiteral(", version unavailable");
}

QString SupportEmailDraft::body() const
{
    // The two empty lines after the prompt leave room for the user's text; joining with "\n"
    // leaves no trailing newline.
    return QStringList{
            QStringLiteral("Please describe what happened and what you expected:"),
            QString(),
            QString(),
            QStringLiteral("---"),
            QStringLiteral("Quillstem diagnostics"),
            QStringLiteral("App: ") + diagnostics.applicationDescription(),
            QStringLiteral("macOS: ") + diagnostics.operatingSystemVersion,
            QStringLiteral("Architecture: ") + diagnostics.architecture,
    }
            .join(u'\n');
}

const QByteArray &SupportEmailDraft::queryAllowedCharacters()
{
    // Built once, on the first call, and shared by every later call.
    static const QByteArray allowed(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    return allowed;
}

std::optional<QUrl> SupportEmailDraft::mailtoURL() const
{
    const QString subject
            = percentEncoded(diagnostics.applicationName + QStringLiteral(" Support"));
    const QString encodedBody = percentEncoded(body());
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(supportAddress);
    // "=" and "&" are added after encoding, so they separate the parameters, while any that appear
    // in the subject or body are escaped.
    url.setQuery(QStringLiteral("subject=") + subject + QStringLiteral("&body=") + encodedBody,
                 QUrl::StrictMode);
    // An invalid URL gives no draft rather than a malformed link.
    if (!url.isValid())
        return std::nullopt;
    return url;
}
