/*
 * Accepts the updater's two Info values only together: a string feed address that parses strictly,
 * uses https and names a host, and a string key in strict Base64 that decodes to 32 bytes. Each
 * check returns nullopt as soon as it fails.
 */
#include "UpdateConfiguration.h"

#include <QByteArray>
#include <QRegularExpression>

const QString UpdateConfiguration::feedURLKey = QStringLiteral("QSUpdateFeedURL");
const QString UpdateConfiguration::publicEDKeyKey = QStringLiteral("QSUpdatePublicEDKey");

namespace {

constexpr qsizetype signingKeyLength = 32;

std::optional<QString> textValue(const QVariantMap &dictionary, const QString &key)
{
    const auto it = dictionary.constFind(key);
    // A value of any other type, such as a number, counts as missing rather than being converted.
    if (it == dictionary.constEnd() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

// Standard Base64 only: the 64-letter alphabet, padding only at the end, whole quads. White space
// and the URL-safe letters make the key invalid rather than being skipped.
bool isStrictBase64OfLength(const QString &text, qsizetype byteCount)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    // For example, 32 bytes encode to 44 characters ending in one "=". The anchored pattern keeps
    // the padding at the end only.
    if (text.size() % 4 != 0 || !shape.match(text).hasMatch())
        return false;
    // The pattern has already limited the text to ASCII, so the Latin-1 conversion loses nothing.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    return decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok
            && decoded.decoded.size() == byteCount;
}

} // namespace

std::optional<UpdateConfiguration> UpdateConfiguration::fromInfoDictionary(
        const QVariantMap &infoDictionary)
{
    if (infoDictionary.isEmpty())
        return std::nullopt;
    const std::optional<QString> feedText = textValue(infoDictionary, feedURLKey);
    if (!feedText)
        return std::nullopt;
    const QUrl feedURL(*feedText, QUrl::StrictMode);
    // Empty text is turned away in its own right, as is a string that fails strict parsing.
    if (feedText->isEmpty() || !feedURL.isValid())
        return std::nullopt;
    // The scheme is compared in lowercase, so "HTTPS" passes.
    if (feedURL.scheme().toLower() != QLatin1String("https"))
        return std::nullopt;
    // This rejects a URL such as "https:path", which has the scheme but no host.
    if (feedURL.host().isEmpty())
        return std::nullopt;
    const std::optional<QString> key = textValue(infoDictionary, publicEDKeyKey);
    if (!key || !isStrictBase64OfLength(*key, signingKeyLength))
        return std::nullopt;
    // The key is kept as the text it was found as, not its decoded bytes.
    return UpdateConfiguration{feedURL, *key};
}
