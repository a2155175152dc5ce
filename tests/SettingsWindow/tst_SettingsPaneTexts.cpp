/*
 * Checks the wording and switch states that the general, behavior and about panes derive from
 * their models, without any window. Each test pairs a _data table with a slot that fetches the row
 * and compares the results of the text helpers. The cases cover login-item status,
 * failure-notification permission, run-history figures, update-download switches, the version line
 * read from a bundle info map, and the update footer. Locales are passed in explicitly, so the
 * formatted numbers and dates do not depend on the machine running the tests.
 */
#include "Models/ThirdPartyAcknowledgment.h"
#include "ViewModels/Settings/SettingsAboutTexts.h"
#include "ViewModels/Settings/SettingsBehaviorTexts.h"
#include "ViewModels/Settings/SettingsGeneralTexts.h"
#include "support/TestMain.h"

#include <QTest>

using Status = LaunchAtLoginService::Status;
using Permission = FailureNotificationAuthorizationStatus;

// What each pane says for each state of its models, read without a window.
class TestSettingsPaneTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loginStatus_data();
    void loginStatus();
    void notificationStatus_data();
    void notificationStatus();
    void runHistoryFigures_data();
    void runHistoryFigures();
    void updateDownloads_data();
    void updateDownloads();
    void aboutVersionLine_data();
    void aboutVersionLine();
    void updateFooter_data();
    void updateFooter();
};

// Each launch-at-login status maps to a subtitle, whether the switch can be used, and whether the
// approval row appears.
void TestSettingsPaneTexts::loginStatus_data()
{
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("switchEnabled");
    QTest::addColumn<bool>("approvalRow");
    QTest::newRow("disabled") << Status::disabled
                              << "When off, Quillstem starts only when you open it yourself."
                              << true << false;
    QTest::newRow("enabled") << Status::enabled
                             << "Quillstem starts after login so its icon in the panel is ready."
                             << true << false;
    // Only the approval-required status shows the approval row.
    QTest::newRow("waiting for approval")
            << Status::requiresApproval
            << "Quillstem is registered, but the desktop will not start it until it is switched "
               "back on."
            << true << true;
    // Only the unavailable status disables the switch.
    QTest::newRow("cannot be a login item")
            << Status::unavailable << "This copy of Quillstem cannot be registered as a login item."
            << false << false;
}

void TestSettingsPaneTexts::loginStatus()
{
    QFETCH(Status, status);
    QFETCH(QString, subtitle);
    QFETCH(bool, switchEnabled);
    QFETCH(bool, approvalRow);
    QCOMPARE(SettingsGeneralTexts::loginSubtitle(status), subtitle);
    QCOMPARE(SettingsGeneralTexts::isLoginSwitchEnabled(status), switchEnabled);
    QCOMPARE(SettingsGeneralTexts::showsApprovalRow(status), approvalRow);
}

// While notifications are off, the subtitle is the off text for every permission and no blocked
// row shows. Permission matters only when notifications are on.
void TestSettingsPaneTexts::notificationStatus_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<Permission>("permission");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("blockedRow");
    const QString off
            = QStringLiteral("Do not post a notification when a build, install, or launch fails.");
    QTest::newRow("off, denied") << false << Permission::denied << off << false;
    QTest::newRow("off, authorized") << false << Permission::authorized << off << false;
    QTest::newRow("on, not read yet")
            << true << Permission::unknown
            << "Quillstem checks for the desktop's notification service before posting a failure "
               "alert."
            << false;
    QTest::newRow("on, never asked")
            << true << Permission::notDetermined
            << "The desktop will ask for permission when Quillstem first needs to report a failed "
               "run."
            << false;
    QTest::newRow("on, authorized")
            << true << Permission::authorized
            << "Post a desktop notification when an operation fails, even when progress stays "
               "hidden."
            << false;
    // The blocked row appears only when notifications are enabled and permission is denied or
    // unavailable.
    QTest::newRow("on, denied")
            << true << Permission::denied
            << "Enabled here but blocked by the desktop; allow Quillstem in its notification "
               "settings."
            << true;
    QTest::newRow("on, no notification service")
            << true << Permission::unavailable
            << "Enabled here, but this desktop has no notification service to show failure "
               "alerts."
            << true;
    QTest::newRow("off, no notification service")
            << false << Permission::unavailable << off << false;
}

void TestSettingsPaneTexts::notificationStatus()
{
    QFETCH(bool, enabled);
    QFETCH(Permission, permission);
    QFETCH(QString, subtitle);
    QFETCH(bool, blockedRow);
    QCOMPARE(SettingsBehaviorTexts::notificationSubtitle(enabled, permission), subtitle);
    QCOMPARE(SettingsBehaviorTexts::showsBlockedRow(enabled, permission), blockedRow);
}

// Record counts use the locale's group separator, and sizes use decimal units, so 1500 bytes shows
// as 1.5 kB rather than a 1024-based figure.
void TestSettingsPaneTexts::runHistoryFigures_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("records");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("recordText");
    QTest::addColumn<QString>("sizeText");
    QTest::newRow("empty") << "en_US" << 0 << qint64(0) << "0"
                           << "0 bytes";
    QTest::newRow("kilobytes are thousands") << "en_US" << 12 << qint64(1500) << "12"
                                             << "1.5 kB";
    // 1234567 bytes is 1.234567 MB, shown with one decimal as 1.2 MB.
    QTest::newRow("megabytes") << "en_US" << 1234 << qint64(1234567) << "1,234"
                               << "1.2 MB";
    // The same figures in German swap the separators, giving 1.234 records and 1,2 MB.
    QTest::newRow("German separators") << "de_DE" << 1234 << qint64(1234567) << "1.234"
                                       << "1,2 MB";
}

void TestSettingsPaneTexts::runHistoryFigures()
{
    QFETCH(QString, locale);
    QFETCH(int, records);
    QFETCH(qint64, bytes);
    QFETCH(QString, recordText);
    QFETCH(QString, sizeText);
    // The locale is built from the row's name and passed to both helpers.
    const QLocale pinned(locale);
    QCOMPARE(SettingsBehaviorTexts::recordCount(records, pinned), recordText);
    QCOMPARE(SettingsBehaviorTexts::storageSize(bytes, pinned), sizeText);
}

// Background downloads need both permission from the build and automatic checks. The build's
// refusal text outranks the checks text.
void TestSettingsPaneTexts::updateDownloads_data()
{
    QTest::addColumn<bool>("allows");
    QTest::addColumn<bool>("checks");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("enabled");
    const QString cannot = QStringLiteral("This build cannot install updates automatically.");
    // When the build does not allow it, the text and the disabled switch are the same regardless
    // of checks.
    QTest::newRow("not allowed, checks off") << false << false << cannot << false;
    QTest::newRow("not allowed, checks on") << false << true << cannot << false;
    QTest::newRow("allowed, checks off")
            << true << false << "Turn on automatic checks before enabling background downloads."
            << false;
    QTest::newRow("allowed, checks on")
            << true << true
            << "Prepare a downloaded update to install the next time Quillstem quits." << true;
}

void TestSettingsPaneTexts::updateDownloads()
{
    QFETCH(bool, allows);
    QFETCH(bool, checks);
    QFETCH(QString, subtitle);
    QFETCH(bool, enabled);
    QCOMPARE(SettingsAboutTexts::downloadsSubtitle(allows, checks), subtitle);
    QCOMPARE(SettingsAboutTexts::isDownloadsSwitchEnabled(allows, checks), enabled);
}

void TestSettingsPaneTexts::aboutVersionLine_data()
{
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<std::optional<QString>>("copyright");
    const QString shortKey = QStringLiteral("CFBundleShortVersionString");
    const QString buildKey = QStringLiteral("CFBundleVersion");
    const QString nameKey = QStringLiteral("CFBundleName");
    QTest::newRow("version and build")
            << QVariantMap{{nameKey, QStringLiteral("Quillstem Beta")},
                           {shortKey, QStringLiteral("1.4")},
                           {buildKey, QStringLiteral("77")},
                           {QStringLiteral("NSHumanReadableCopyright"),
                            QStringLiteral("© 2026 Dovemill")}}
            << "Quillstem Beta"
            << "Version 1.4 (77)" << std::optional<QString>(QStringLiteral("© 2026 Dovemill"));
    // A missing name falls back to the default application name, and a missing build drops the
    // parenthesised part.
    QTest::newRow("version without build")
            << QVariantMap{{shortKey, QStringLiteral("1.4")}} << "Quillstem"
            << "Version 1.4" << std::optional<QString>();
    // A build alone is not enough: without a short version, the text reads Version unavailable.
    QTest::newRow("build without version")
            << QVariantMap{{buildKey, QStringLiteral("77")}} << "Quillstem"
            << "Version unavailable" << std::optional<QString>();
    // A whitespace-only name counts as missing, and whitespace around the version is trimmed.
    QTest::newRow("blank name and padded version")
            << QVariantMap{{nameKey, QStringLiteral(" \n")}, {shortKey, QStringLiteral(" 2.0 ")}}
            << "Quillstem"
            << "Version 2.0" << std::optional<QString>();
    // A name value that is not a string also falls back to the default name.
    QTest::newRow("name that is not text") << QVariantMap{{nameKey, QVariantList{}}} << "Quillstem"
                                           << "Version unavailable" << std::optional<QString>();
}

void TestSettingsPaneTexts::aboutVersionLine()
{
    QFETCH(QVariantMap, info);
    QFETCH(QString, name);
    QFETCH(QString, version);
    QFETCH(std::optional<QString>, copyright);
    QCOMPARE(SettingsAboutTexts::applicationName(info), name);
    QCOMPARE(SettingsAboutTexts::versionText(info), version);
    QCOMPARE(SettingsAboutTexts::copyright(info), copyright);
}

void TestSettingsPaneTexts::updateFooter_data()
{
    QTest::addColumn<bool>("available");
    QTest::addColumn<std::optional<QDateTime>>("lastCheck");
    QTest::addColumn<QString>("status");
    // A fixed local date and time keep the expected footer text stable.
    const QDateTime checked(QDate(2026, 3, 1), QTime(9, 30), Qt::LocalTime);
    // When updates are unavailable, the last check time is ignored.
    QTest::newRow("unavailable") << false << std::optional<QDateTime>(checked)
                                 << "Install a newer build directly to update this copy.";
    // With no recorded check, the footer says so instead of showing a time.
    QTest::newRow("never checked")
            << true << std::optional<QDateTime>() << "Quillstem has not checked for updates yet.";
    QTest::newRow("checked") << true << std::optional<QDateTime>(checked)
                             << "Last checked Mar 1, 2026 9:30 AM";
}

void TestSettingsPaneTexts::updateFooter()
{
    QFETCH(bool, available);
    QFETCH(std::optional<QDateTime>, lastCheck);
    QFETCH(QString, status);
    // A US English locale is pinned, so the date and time format in the checked row is fixed.
    QCOMPARE(SettingsAboutTexts::footerStatus(
                     available, lastCheck, QLocale(QLocale::English, QLocale::UnitedStates)),
             status);
}

QS_REGISTER_TEST(TestSettingsPaneTexts);
#include "tst_SettingsPaneTexts.moc"
