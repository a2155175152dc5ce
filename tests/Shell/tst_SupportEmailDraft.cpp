/*
 * Tests SupportEmailDraft and its Diagnostics, which gather the application name, short version,
 * build, system name and CPU architecture from an info dictionary and QSysInfo. bundleString reads
 * one key as trimmed text, and current() fills Diagnostics from a whole dictionary.
 * applicationDescription() joins the name and versions. body() and mailtoURL() turn a draft into a
 * support message and a percent-encoded mailto URL. A last test checks the fixed list of
 * third-party acknowledgments.
 */
#include "Models/SupportEmailDraft.h"
#include "Models/ThirdPartyAcknowledgment.h"
#include "Platform/MainBundle.h"
#include "support/TestMain.h"

#include <QSysInfo>

using Diagnostics = SupportEmailDraft::Diagnostics;
// Lets std::optional<QString> serve as a test data column type and be read with QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A fixed system name and architecture keep the body text exact on any machine.
Diagnostics diagnostics(const QString &name,
                        std::optional<QString> shortVersion,
                        std::optional<QString> build)
{
    return Diagnostics{name,
                       shortVersion,
                       build,
                       QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                       QStringLiteral("x86_64")};
}

} // namespace

class TestSupportEmailDraft : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bundleString_data();
    void bundleString();
    void currentReadsBundleAndSystem();
    void applicationDescription_data();
    void applicationDescription();
    void body();
    void percentEncoding_data();
    void percentEncoding();
    void acknowledgments();
};

void TestSupportEmailDraft::bundleString_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("text") << QVariant(QStringLiteral("1.2"))
                          << std::optional<QString>(QStringLiteral("1.2"));
    QTest::newRow("trimmed of spaces and line breaks")
            << QVariant(QStringLiteral(" \n1.2\t\n"))
            << std::optional<QString>(QStringLiteral("1.2"));
    QTest::newRow("only white space")
            << QVariant(QStringLiteral(" \n ")) << std::optional<QString>();
    QTest::newRow("empty") << QVariant(QString()) << std::optional<QString>();
    QTest::newRow("absent") << QVariant() << std::optional<QString>();
    // Only text that is non-empty after trimming counts. Whitespace-only, empty, missing and
    // non-string values all give no value.
    QTest::newRow("not text") << QVariant(12) << std::optional<QString>();
}

void TestSupportEmailDraft::bundleString()
{
    QFETCH(QVariant, value);
    QFETCH(std::optional<QString>, expected);
    QVariantMap info;
    // The "absent" row leaves the key out of the dictionary instead of storing an invalid
    // QVariant.
    if (value.isValid())
        info.insert(QStringLiteral("CFBundleVersion"), value);
    QCOMPARE(Diagnostics::bundleString(QStringLiteral("CFBundleVersion"), info), expected);
}

void TestSupportEmailDraft::currentReadsBundleAndSystem()
{
    const Diagnostics blank = Diagnostics::current(
            {{QStringLiteral("CFBundleName"), QStringLiteral("  ")},
             {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(" ")},
             {QStringLiteral("CFBundleVersion"), QStringLiteral("77")}});
    // A blank bundle name falls back to the default name, and a blank short version gives none, so
    // the description takes the build-only form.
    QCOMPARE(blank.applicationName, QStringLiteral("Quillstem"));
    QCOMPARE(blank.shortVersion, std::nullopt);
    QCOMPARE(blank.buildVersion, std::optional<QString>(QStringLiteral("77")));
    QCOMPARE(blank.operatingSystemVersion, QSysInfo::prettyProductName());
    // The architecture this build was made for, not a fixed one.
    QCOMPARE(blank.architecture, QSysInfo::buildCpuArchitecture());
    QCOMPARE(blank.applicationDescription(), QStringLiteral("Quillstem build 77"));

    // The dictionary built into the binary must carry both version strings.
    const Diagnostics builtIn = Diagnostics::current(MainBundle::builtInInfoDictionary());
    QCOMPARE(builtIn.applicationName, QStringLiteral("Quillstem"));
    QVERIFY(builtIn.shortVersion && builtIn.buildVersion);
}

void TestSupportEmailDraft::applicationDescription_data()
{
    QTest::addColumn<std::optional<QString>>("shortVersion");
    QTest::addColumn<std::optional<QString>>("build");
    QTest::addColumn<QString>("expected");
    const std::optional<QString> none;
    QTest::newRow("both") << std::optional<QString>(QStringLiteral("1.4"))
                          << std::optional<QString>(QStringLiteral("88"))
                          << QStringLiteral("Quillstem 1.4 (88)");
    QTest::newRow("short only") << std::optional<QString>(QStringLiteral("1.4")) << none
                                << QStringLiteral("Quillstem 1.4");
    QTest::newRow("build only") << none << std::optional<QString>(QStringLiteral("88"))
                                << QStringLiteral("Quillstem build 88");
    // With neither version, the description says so rather than showing the bare name.
    QTest::newRow("neither") << none << none << QStringLiteral("Quillstem, version unavailable");
}

void TestSupportEmailDraft::applicationDescription()
{
    QFETCH(std::optional<QString>, shortVersion);
    QFETCH(std::optional<QString>, build);
    QFETCH(QString, expected);
    QCOMPARE(diagnostics(QStringLiteral("Quillstem"), shortVersion, build).applicationDescription(),
             expected);
}

void TestSupportEmailDraft::body()
{
    const SupportEmailDraft draft{
            diagnostics(QStringLiteral("Quillstem"), std::nullopt, std::nullopt)};
    // A blank line for the user's text, then a "---" separator, then one line each for the app
    // description, system and architecture, with no trailing newline.
    QCOMPARE(draft.body(),
             QStringLiteral("Please describe what happened and what you expected:\n"
                            "\n"
                            "\n"
                            "---\n"
                            "Quillstem diagnostics\n"
                            "App: Quillstem, version unavailable\n"
                            "macOS: Debian GNU/Linux 12 (bookworm)\n"
                            "Architecture: x86_64"));
}

void TestSupportEmailDraft::percentEncoding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encodedSubject");
    QTest::newRow("plain") << QStringLiteral("Quillstem") << QStringLiteral("Quillstem%20Support");
    // Only letters, digits and - _ . ~ stay as they are. Characters with meaning in a query,
    // including % itself, become %XX, so a name cannot end the subject or start another parameter.
    QTest::newRow("unreserved kept")
            << QStringLiteral("Q-s_t.e~m") << QStringLiteral("Q-s_t.e~m%20Support");
    QTest::newRow("ampersand and equals")
            << QStringLiteral("A&B=C") << QStringLiteral("A%26B%3DC%20Support");
    QTest::newRow("plus, slash, question mark, hash")
            << QStringLiteral("a+b/c?d#e") << QStringLiteral("a%2Bb%2Fc%3Fd%23e%20Support");
    QTest::newRow("percent itself") << QStringLiteral("100%") << QStringLiteral("100%25%20Support");
    // ü becomes its two UTF-8 bytes, each written as %XX.
    QTest::newRow("non-ASCII as UTF-8 bytes")
            << QStringLiteral("Füll") << QStringLiteral("F%C3%BCll%20Support");
}

void TestSupportEmailDraft::percentEncoding()
{
    QFETCH(QString, name);
    QFETCH(QString, encodedSubject);
    const SupportEmailDraft draft{diagnostics(name, QStringLiteral("1.0"), QStringLiteral("1"))};
    const auto url = draft.mailtoURL();
    QVERIFY(url);
    const QString text = url->toString(QUrl::FullyEncoded);
    const QString prefix = QStringLiteral("mailto:") + SupportEmailDraft::supportAddress
            + QStringLiteral("?subject=");
    QVERIFY2(text.startsWith(prefix + encodedSubject + QStringLiteral("&body=")), qPrintable(text));

    // Adding 6 skips the length of "&body=", so the body's encoded text is all that remains.
    const QString encodedBody = text.mid(text.indexOf(QStringLiteral("&body=")) + 6);
    QVERIFY(encodedBody.startsWith(QStringLiteral("Please%20describe%20what%20happened")));
    // The colon and the newlines around the separator are encoded too, so the whole body stays one
    // query value.
    QVERIFY(encodedBody.contains(QStringLiteral("%3A%0A%0A%0A---%0A")));
    // Decoding the body must give back exactly what body() returns.
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(encodedBody.toLatin1())),
             draft.body());
}

void TestSupportEmailDraft::acknowledgments()
{
    const auto &all = ThirdPartyAcknowledgment::all();
    QStringList names;
    for (const auto &entry : all) {
        names.append(entry.name);
        QVERIFY(!entry.creator.isEmpty());
        QVERIFY(entry.projectURL.isValid());
        QCOMPARE(entry.projectURL.scheme(), QStringLiteral("https"));
    }
    QCOMPARE(names,
             QStringList(
                     {QStringLiteral("Qt"), QStringLiteral("QCoro"), QStringLiteral("libplist")}));
    QCOMPARE(all.at(1).licenseName, QStringLiteral("MIT License"));
    // all() hands back the same object on every call, so the two addresses match.
    QCOMPARE(&ThirdPartyAcknowledgment::all(), &all);
}

QS_REGISTER_TEST(TestSupportEmailDraft);
#include "tst_SupportEmailDraft.moc"
