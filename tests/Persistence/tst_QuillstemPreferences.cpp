/*
 * Checks that QuillstemPreferences reads its settings through a UserDefaults backed by an INI file
 * in a fresh temporary directory, and falls back to built-in defaults for absent or unreadable
 * values. The tests fill the file either directly with QSettings or through UserDefaults, and then
 * build the preferences over it. Setters must publish their change signal before the value is
 * stored, and must do nothing when the value is unchanged. Writes made straight to UserDefaults,
 * removals included, must reach the preferences and re-emit their signals. The run progress
 * presentation is stored as its enumerator's text, and any text it does not know reads back as
 * always.
 */
#include "Platform/UserDefaults.h"
#include "Services/QuillstemPreferences.h"
#include "TestPrinting.h"
#include "support/TestMain.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

class TestQuillstemPreferences : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void emptyDefaultsReadTheDefaultsAndWriteNothing();
    void storedValuesWinOverDefaults();
    void presentationReading_data();
    void presentationReading();
    void setterPublishesBeforeWritingAndOnlyOnChange();
    void presentationIsStoredAsItsText();
    void onboardingIsWrittenOnce();
    void writesByOthersReachThePreferences();

private:
    // Every test builds its UserDefaults on this path, so the file lives inside the directory that
    // init() replaces for each test.
    QString settingsPath() const { return m_dir->filePath(QStringLiteral("Quillstem.conf")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

// QTest calls init() before every test function and before each data row, so no row sees another's
// file.
void TestQuillstemPreferences::init()
{
    // Reassigning the unique_ptr deletes the previous QTemporaryDir, which removes its directory
    // by default.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestQuillstemPreferences::emptyDefaultsReadTheDefaultsAndWriteNothing()
{
    UserDefaults defaults(settingsPath());
    // Reading alone must not create the file. The spy on valueChanged and the QFile::exists check
    // together show that no default was written back.
    QSignalSpy written(&defaults, &UserDefaults::valueChanged);
    const QuillstemPreferences preferences(&defaults);
    QCOMPARE(preferences.allowsCommandLineControl(), true);
    QS_COMPARE_ENUM(preferences.runProgressPresentation(), RunProgressPresentation::always);
    QCOMPARE(preferences.showsBuildWarningsInRunProgress(), true);
    QCOMPARE(preferences.failureNotificationsEnabled(), true);
    QCOMPARE(preferences.showsDockIcon(), false);
    QCOMPARE(preferences.hasCompletedOnboarding(), false);
    QCOMPARE(written.count(), 0);
    QVERIFY(!QFile::exists(settingsPath()));
}

void TestQuillstemPreferences::storedValuesWinOverDefaults()
{
    {
        // The QSettings is scoped so that its destructor writes the file before UserDefaults opens
        // it.
        QSettings file(settingsPath(), QSettings::IniFormat);
        file.setValue(QStringLiteral("settings.allowsCommandLineControl"), false);
        file.setValue(QStringLiteral("settings.runProgressShowsBuildWarnings"), false);
        file.setValue(QStringLiteral("settings.failureNotificationsEnabled"), false);
        file.setValue(QStringLiteral("settings.showsDockIcon"), true);
        file.setValue(QStringLiteral("onboarding.hasCompleted"), true);
        // The presentation is stored as plain text, the same form that
        // presentationIsStoredAsItsText expects the setter to produce.
        file.setValue(QStringLiteral("settings.runProgressPresentation"), QStringLiteral("never"));
    }
    UserDefaults defaults(settingsPath());
    const QuillstemPreferences preferences(&defaults);
    QCOMPARE(preferences.allowsCommandLineControl(), false);
    QCOMPARE(preferences.showsBuildWarningsInRunProgress(), false);
    QCOMPARE(preferences.failureNotificationsEnabled(), false);
    QCOMPARE(preferences.showsDockIcon(), true);
    QCOMPARE(preferences.hasCompletedOnboarding(), true);
    QS_COMPARE_ENUM(preferences.runProgressPresentation(), RunProgressPresentation::never);
}

void TestQuillstemPreferences::presentationReading_data()
{
    // stored is a QVariant so that a row can hold a value that is not a string.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<RunProgressPresentation>("expected");
    QTest::newRow("always") << QVariant(QStringLiteral("always"))
                            << RunProgressPresentation::always;
    QTest::newRow("failureOnly") << QVariant(QStringLiteral("failureOnly"))
                                 << RunProgressPresentation::failureOnly;
    QTest::newRow("never") << QVariant(QStringLiteral("never")) << RunProgressPresentation::never;
    // Matching is case-sensitive: "Never" is not never and falls back to always, as do unknown
    // text and the integer 2.
    QTest::newRow("other letter case")
            << QVariant(QStringLiteral("Never")) << RunProgressPresentation::always;
    QTest::newRow("unknown text") << QVariant(QStringLiteral("sometimes"))
                                  << RunProgressPresentation::always;
    QTest::newRow("not a text") << QVariant(2) << RunProgressPresentation::always;
}

void TestQuillstemPreferences::presentationReading()
{
    QFETCH(QVariant, stored);
    QFETCH(RunProgressPresentation, expected);
    UserDefaults defaults(settingsPath());
    // The value is stored before the preferences exist, so only the reading at construction is
    // tested here.
    defaults.setValue(QStringLiteral("settings.runProgressPresentation"), stored);
    const QuillstemPreferences preferences(&defaults);
    QS_COMPARE_ENUM(preferences.runProgressPresentation(), expected);
}

void TestQuillstemPreferences::setterPublishesBeforeWritingAndOnlyOnChange()
{
    UserDefaults defaults(settingsPath());
    QuillstemPreferences preferences(&defaults);
    // The spies are made after construction, so nothing the constructor does is counted.
    QSignalSpy written(&defaults, &UserDefaults::valueChanged);
    QSignalSpy published(&preferences, &QuillstemPreferences::showsDockIconChanged);

    // false equals the default, so this set changes nothing and must neither publish nor write.
    preferences.setShowsDockIcon(false);
    QCOMPARE(published.count(), 0);
    QCOMPARE(written.count(), 0);

    bool storedWhenPublished = true;
    // The handler records whether the key is already stored at the moment the signal fires; false
    // proves that publishing comes before the write.
    connect(&preferences, &QuillstemPreferences::showsDockIconChanged, this, [&] {
        storedWhenPublished = defaults.contains(QStringLiteral("settings.showsDockIcon"));
    });
    preferences.setShowsDockIcon(true);
    QCOMPARE(published.count(), 1);
    QCOMPARE(published.at(0).at(0).toBool(), true);
    QVERIFY(!storedWhenPublished);
    QCOMPARE(written.count(), 1);
    // Booleans reach the INI file as the text true or false, read back here through a second
    // QSettings.
    QCOMPARE(QSettings(settingsPath(), QSettings::IniFormat)
                     .value(QStringLiteral("settings.showsDockIcon"))
                     .toString(),
             QStringLiteral("true"));

    // The Booleans are written under their own keys, two of them not named after the property.
    preferences.setShowsBuildWarningsInRunProgress(false);
    // Each of these three defaults to true, so setting false is a change and each one writes.
    preferences.setFailureNotificationsEnabled(false);
    preferences.setAllowsCommandLineControl(false);
    const QSettings file(settingsPath(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("settings.runProgressShowsBuildWarnings")).toString(),
             QStringLiteral("false"));
    QCOMPARE(file.value(QStringLiteral("settings.failureNotificationsEnabled")).toString(),
             QStringLiteral("false"));
    QCOMPARE(file.value(QStringLiteral("settings.allowsCommandLineControl")).toString(),
             QStringLiteral("false"));
}

void TestQuillstemPreferences::presentationIsStoredAsItsText()
{
    {
        // The first UserDefaults is scoped, so its file is written out before a second instance
        // reads it back below.
        UserDefaults defaults(settingsPath());
        QuillstemPreferences preferences(&defaults);
        QSignalSpy published(&preferences, &QuillstemPreferences::runProgressPresentationChanged);
        // failureOnly differs from the default always, so exactly one change is published.
        preferences.setRunProgressPresentation(RunProgressPresentation::failureOnly);
        QCOMPARE(published.count(), 1);
    }
    QCOMPARE(QSettings(settingsPath(), QSettings::IniFormat)
                     .value(QStringLiteral("settings.runProgressPresentation"))
                     .toString(),
             QStringLiteral("failureOnly"));
    UserDefaults defaults(settingsPath());
    const QuillstemPreferences preferences(&defaults);
    QS_COMPARE_ENUM(preferences.runProgressPresentation(), RunProgressPresentation::failureOnly);
}

void TestQuillstemPreferences::onboardingIsWrittenOnce()
{
    UserDefaults defaults(settingsPath());
    QuillstemPreferences preferences(&defaults);
    QSignalSpy written(&defaults, &UserDefaults::valueChanged);
    QSignalSpy published(&preferences, &QuillstemPreferences::hasCompletedOnboardingChanged);
    // The second call finds onboarding already completed, so it neither writes nor publishes and
    // both counts stay at one.
    preferences.markOnboardingCompleted();
    preferences.markOnboardingCompleted();
    QCOMPARE(written.count(), 1);
    QCOMPARE(published.count(), 1);
    QVERIFY(preferences.hasCompletedOnboarding());
    QCOMPARE(defaults.boolValue(QStringLiteral("onboarding.hasCompleted"), false), true);
}

void TestQuillstemPreferences::writesByOthersReachThePreferences()
{
    UserDefaults defaults(settingsPath());
    QuillstemPreferences preferences(&defaults);
    QSignalSpy allows(&preferences, &QuillstemPreferences::allowsCommandLineControlChanged);
    QSignalSpy presentation(&preferences, &QuillstemPreferences::runProgressPresentationChanged);

    // A settings row or a command writes straight to the user defaults.
    defaults.setValue(QStringLiteral("settings.allowsCommandLineControl"), false);
    // The new value is visible at once and one allowsCommandLineControlChanged is emitted, with no
    // call made on the preferences.
    QCOMPARE(preferences.allowsCommandLineControl(), false);
    QCOMPARE(allows.count(), 1);
    defaults.setValue(QStringLiteral("settings.runProgressPresentation"), QStringLiteral("never"));
    QS_COMPARE_ENUM(preferences.runProgressPresentation(), RunProgressPresentation::never);
    QCOMPARE(presentation.count(), 1);

    // Removing the key brings the default back.
    defaults.remove(QStringLiteral("settings.allowsCommandLineControl"));
    // With the key gone the getter reports the default true, a change from false, so a second
    // signal is counted.
    QCOMPARE(preferences.allowsCommandLineControl(), true);
    QCOMPARE(allows.count(), 2);

    // The preferences' own write is not published a second time.
    preferences.setAllowsCommandLineControl(false);
    // Setting false after the removal changes the value from the default true; the count reaches
    // three, not four, although the write also raises valueChanged.
    QCOMPARE(allows.count(), 3);
}

QS_REGISTER_TEST(TestQuillstemPreferences);
#include "tst_QuillstemPreferences.moc"
