/*
 * Checks UpdateConfiguration::fromInfoDictionary against info dictionaries built by a local
 * helper. A data table pairs each dictionary with whether a configuration should come back, and
 * one more test checks that the feed URL and key come out as they went in. The accepted rows have
 * an https feed with a host, in any letter case, and a text key in standard Base64 that decodes to
 * exactly 32 bytes, with its padding and without white space. Every other row expects no
 * configuration, whether a key is missing, has the wrong type, is badly formed or has the wrong
 * length.
 */
#include "Models/UpdateConfiguration.h"
#include "support/TestMain.h"

namespace {

// 32 bytes of key material in standard Base64.
const QString validKey = QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=");

// Adds the feed and key entries only when their QVariant is valid, so passing QVariant() leaves
// that key out of the map rather than storing a null value under it.
QVariantMap info(const QVariant &feed, const QVariant &key)
{
    QVariantMap map{{QStringLiteral("CFBundleName"), QStringLiteral("Quillstem")}};
    if (feed.isValid())
        map.insert(UpdateConfiguration::feedURLKey, feed);
    if (key.isValid())
        map.insert(UpdateConfiguration::publicEDKeyKey, key);
    return map;
}

} // namespace

class TestUpdateConfiguration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validity_data();
    void validity();
    void keepsValuesAsFound();
};

void TestUpdateConfiguration::validity_data()
{
    QTest::addColumn<QVariantMap>("dictionary");
    QTest::addColumn<bool>("valid");

    const QString feed = QStringLiteral("https://updates.example.com/quillstem/feed.json");
    QTest::newRow("https feed with host, 32-byte key") << info(feed, validKey) << true;
    QTest::newRow("scheme in capitals")
            << info(QStringLiteral("HTTPS://updates.example.com/f"), validKey) << true;
    QTest::newRow("empty dictionary") << QVariantMap() << false;
    QTest::newRow("no feed key") << info(QVariant(), validKey) << false;
    // An integer under the feed key must be rejected, not turned into the text "42".
    QTest::newRow("feed not text") << info(QVariant(42), validKey) << false;
    QTest::newRow("feed empty") << info(QString(), validKey) << false;
    // The space in the host and the bad percent escape "%zz" make this string fail as a URL even
    // though it starts with https.
    QTest::newRow("feed not a URL")
            << info(QStringLiteral("https://exa mple.com/%zz"), validKey) << false;
    QTest::newRow("plain http") << info(QStringLiteral("http://updates.example.com/f"), validKey)
                                << false;
    QTest::newRow("no scheme") << info(QStringLiteral("updates.example.com/f"), validKey) << false;
    QTest::newRow("file URL") << info(QStringLiteral("file:///tmp/feed.json"), validKey) << false;
    // Three slashes leave the host empty, so an https scheme alone is not enough.
    QTest::newRow("https without host")
            << info(QStringLiteral("https:///feed.json"), validKey) << false;
    QTest::newRow("no key") << info(feed, QVariant()) << false;
    // A QByteArray rather than a QString: the key must be stored as text, even when its bytes
    // would be valid Base64.
    QTest::newRow("key not text") << info(feed, QVariant(QByteArray("AAAA"))) << false;
    QTest::newRow("key not Base64") << info(feed, QStringLiteral("not base64 at all!")) << false;
    // 31, 32 and 33 bytes all encode to 44 characters (31 ends in "==", 33 has no padding), so
    // only the decoded length can tell these rows apart.
    QTest::newRow("key of 31 bytes")
            << info(feed, QString::fromLatin1(QByteArray(31, 'k').toBase64())) << false;
    QTest::newRow("key of 33 bytes")
            << info(feed, QString::fromLatin1(QByteArray(33, 'k').toBase64())) << false;
    // Different bytes of the same length pass, so only the decoded length is checked and not the
    // content.
    QTest::newRow("key of 32 bytes from other material")
            << info(feed, QString::fromLatin1(QByteArray(32, 'k').toBase64())) << true;
    // A line break is inserted after 20 characters; a decoder that skipped white space would
    // accept it, so this row requires strict decoding.
    QTest::newRow("key with a line break")
            << info(feed, validKey.left(20) + u'\n' + validKey.mid(20)) << false;
    QTest::newRow("key with a trailing space") << info(feed, validKey + u' ') << false;
    // Drops the single '=' that pads the 32-byte key, leaving 43 characters.
    QTest::newRow("key without its padding") << info(feed, validKey.chopped(1)) << false;
    // Bytes of 0xfb put sextets 62 and 63 into the encoding, which the URL-safe alphabet writes as
    // '-' and '_', characters the standard alphabet does not use.
    QTest::newRow("key in URL-safe alphabet") << info(
            feed,
            QString::fromLatin1(QByteArray(32, '\xfb').toBase64(QByteArray::Base64UrlEncoding)))
                                              << false;
}

void TestUpdateConfiguration::validity()
{
    QFETCH(QVariantMap, dictionary);
    QFETCH(bool, valid);
    // Only whether a configuration comes back is compared here; its contents are checked in
    // keepsValuesAsFound.
    QCOMPARE(UpdateConfiguration::fromInfoDictionary(dictionary).has_value(), valid);
}

void TestUpdateConfiguration::keepsValuesAsFound()
{
    const auto configuration = UpdateConfiguration::fromInfoDictionary(
            info(QStringLiteral("https://updates.example.com/feed.json"), validKey));
    QVERIFY(configuration);
    QCOMPARE(configuration->feedURL, QUrl(QStringLiteral("https://updates.example.com/feed.json")));
    QCOMPARE(configuration->publicEDKey, validKey);
}

QS_REGISTER_TEST(TestUpdateConfiguration);
#include "tst_UpdateConfiguration.moc"
