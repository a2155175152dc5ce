/*
 * Tests UpdateController, which takes an optional UpdateConfiguration, a factory that makes a
 * SoftwareUpdater and a callback that presents finished checks. makeController's factory counts
 * its calls and wires each updater to the fake feed and a temporary defaults store, and its
 * presenter records every check it is given. The tests can then see whether an updater was made,
 * what the settings model and the check-for-updates menu item report, and which checks reached the
 * user. init rebuilds the feed, the storage and the counters before each test, because the lambdas
 * capture this and read those members each time they run.
 */
#include "App/MenuItem.h"
#include "App/UpdateCheckAlert.h"
#include "App/UpdateController.h"
#include "FakeUpdateFeed.h"
#include "TemporaryDefaults.h"
#include "ViewModels/Settings/UpdateSettingsModel.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QMessageBox>
#include <QSignalSpy>

namespace {

// The shared configuration given to each controller that should build an updater.
const UpdateConfiguration updateConfiguration{
        QUrl(QStringLiteral("https://updates.example.com/feed.json")),
        QStringLiteral("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=")};

} // namespace

class TestUpdateController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void withoutConfigurationNothingStarts();
    void withConfigurationModelFollowsUpdater();
    void modelActionsReachUpdater();
    void menuItemFollowsCanCheck();
    void presentsUserChecksAndFoundUpdates();
    void alertTexts();

private:
    // The factory builds a SoftwareUpdater for the configured feed URL with the current build
    // "100", the per-test store and the fake feed's fetcher. The presenter appends each check to
    // m_presented.
    std::unique_ptr<UpdateController> makeController(std::optional<UpdateConfiguration> config);

    // A non-owning pointer into m_feedOwner, so tests can steer the feed after the factory has
    // handed its fetcher on; it stays valid until the next init replaces the owner.
    FakeUpdateFeed *m_feed = nullptr;
    std::unique_ptr<FakeUpdateFeed> m_feedOwner;
    // A defaults store for one test, replaced in init so values written by an earlier test cannot
    // leak into the next.
    TemporaryDefaults m_storage;
    int m_madeUpdaters = 0;
    QList<SoftwareUpdateCheck> m_presented;
};

void TestUpdateController::init()
{
    // The owner is made first and the raw pointer is then taken from it, so m_feed never points at
    // the previous test's feed.
    m_feedOwner = std::make_unique<FakeUpdateFeed>();
    m_feed = m_feedOwner.get();
    m_storage = TemporaryDefaults();
    m_madeUpdaters = 0;
    m_presented.clear();
}

std::unique_ptr<UpdateController> TestUpdateController::makeController(
        std::optional<UpdateConfiguration> config)
{
    return std::make_unique<UpdateController>(
            config,
            [this](const UpdateConfiguration &c) {
                ++m_madeUpdaters;
                return std::make_unique<SoftwareUpdater>(
                        c.feedURL, QStringLiteral("100"), m_storage.get(), m_feed->fetcher());
            },
            [this](const SoftwareUpdateCheck &check) { m_presented.append(check); });
}

void TestUpdateController::withoutConfigurationNothingStarts()
{
    const auto controller = makeController(std::nullopt);
    // Without a configuration the factory is never called.
    QCOMPARE(m_madeUpdaters, 0);
    QVERIFY(!controller->updater());
    QVERIFY(!controller->settingsModel()->isAvailable());

    MenuItem item;
    item.title = QStringLiteral("Check for Updates…");
    // Even an item that already has a title is left disabled, with no handler, action or target,
    // when there is no updater.
    controller->configureCheckForUpdatesMenuItem(item);
    QVERIFY(!item.isEnabled);
    QVERIFY(!item.handler);
    QVERIFY(item.action.isEmpty());
    QCOMPARE(item.target, MenuItemTarget::none);
}

void TestUpdateController::withConfigurationModelFollowsUpdater()
{
    // Automatic checks are off before the controller starts, so no start-up check runs: the model
    // begins with no last-check date and can check at once.
    m_storage.get()->setValue(SoftwareUpdater::automaticallyChecksKey, false);
    const auto controller = makeController(updateConfiguration);
    QVERIFY(controller->updater());
    QVERIFY(controller->updater()->isStarted());
    UpdateSettingsModel *model = controller->settingsModel();
    QVERIFY(model->isAvailable());
    QVERIFY(model->canCheckForUpdates());
    QCOMPARE(model->lastUpdateCheckDate(), std::nullopt);

    QSignalSpy date(model, &UpdateSettingsModel::lastUpdateCheckDateChanged);
    controller->updater()->checkForUpdates();
    // At least one change is required, not exactly one.
    QVERIFY(date.count() >= 1);
    QVERIFY(model->lastUpdateCheckDate().has_value());

    // Changed behind the model's back: the observation brings it in.
    controller->updater()->setAutomaticallyChecksForUpdates(true);
    // The setter is called on the updater, not the model, yet the model's value follows.
    QVERIFY(model->automaticallyChecksForUpdates());
}

void TestUpdateController::modelActionsReachUpdater()
{
    const auto controller = makeController(updateConfiguration);
    UpdateSettingsModel *model = controller->settingsModel();
    model->setAutomaticallyChecksForUpdates(true);
    QVERIFY(controller->updater()->automaticallyChecksForUpdates());

    // This build may not install by itself: the download switch stays where the updater has it.
    model->setAutomaticallyDownloadsUpdates(true);
    QVERIFY(!controller->updater()->automaticallyDownloadsUpdates());
    QVERIFY(!model->automaticallyDownloadsUpdates());

    // With answersAtOnce false the feed holds the request until release(), so the check stays in
    // flight and canCheckForUpdates reads false. After release, QTRY_VERIFY keeps running the
    // event loop until the flag comes back.
    m_feed->answersAtOnce = false;
    model->checkForUpdates();
    QCOMPARE(m_feed->requestCount, 1);
    QVERIFY(!model->canCheckForUpdates());
    m_feed->release();
    QTRY_VERIFY(model->canCheckForUpdates());
}

void TestUpdateController::menuItemFollowsCanCheck()
{
    const auto controller = makeController(updateConfiguration);
    MenuItem item;
    controller->configureCheckForUpdatesMenuItem(item);
    QVERIFY(item.isEnabled);
    QCOMPARE(item.action, QStringLiteral("checkForUpdates:"));
    // The validator reports whether the item should be enabled now, unlike isEnabled, which is set
    // once when the item is configured.
    QVERIFY(item.validator());

    m_feed->answersAtOnce = false;
    item.handler();
    QCOMPARE(m_feed->requestCount, 1);
    QVERIFY(!item.validator());
    // An item configured while a check is in flight starts disabled.
    MenuItem configuredDuringCheck;
    controller->configureCheckForUpdatesMenuItem(configuredDuringCheck);
    QVERIFY(!configuredDuringCheck.isEnabled);
    m_feed->release();
    QTRY_VERIFY(item.validator());
}

void TestUpdateController::presentsUserChecksAndFoundUpdates()
{
    // Automatic checks are on, so the updater checks as soon as it starts. The feed answers with
    // build "100", the same as the current build makeController passes, so the check finds nothing
    // newer.
    m_storage.get()->setValue(SoftwareUpdater::automaticallyChecksKey, true);
    m_feed->answer = SoftwareUpdater::FeedData{FakeUpdateFeed::feed("100", "1.0.0")};
    const auto controller = makeController(updateConfiguration);
    // The background check at start finds nothing new: nothing is shown.
    QSignalSpy finished(controller->updater(), &SoftwareUpdater::updateCheckFinished);
    // The wait is bounded by QuillstemTest::hangBoundMs(5000), so a start-up check that never
    // finishes fails the test instead of hanging it.
    QVERIFY(finished.wait(QuillstemTest::hangBoundMs(5000)));
    QCOMPARE(m_presented.count(), 0);

    // The feed answers at once, so this check is presented before the call returns: a
    // user-initiated check reaches the presenter even when nothing new is found.
    controller->updater()->checkForUpdates();
    QCOMPARE(m_presented.count(), 1);
    QVERIFY(m_presented.last().userInitiated);
}

void TestUpdateController::alertTexts()
{
    const SoftwareUpdateFeed newer{QStringLiteral("200"),
                                   QStringLiteral("2.0"),
                                   QUrl(QStringLiteral("https://example.com/download"))};
    // content takes the check as {userInitiated, result} together with the current version.
    const auto found = UpdateCheckAlert::content({true, newer}, QStringLiteral("1.0"));
    QCOMPARE(found.title, QStringLiteral("A new version of Quillstem is available!"));
    QVERIFY(found.message.contains(QStringLiteral("2.0")));
    QCOMPARE(found.downloadURL, std::optional<QUrl>(newer.downloadURL));

    const auto current = UpdateCheckAlert::content({true, std::optional<SoftwareUpdateFeed>()},
                                                   QStringLiteral("1.0"));
    QCOMPARE(current.title, QStringLiteral("You’re up to date!"));
    QCOMPARE(current.downloadURL, std::nullopt);

    // A failed check carries a std::unexpected SoftwareUpdaterError, and the alert's message must
    // end with that error's text.
    const SoftwareUpdateCheck failedCheck{
            true,
            std::unexpected(SoftwareUpdaterError{SoftwareUpdaterError::Kind::download,
                                                 QStringLiteral("offline")})};
    const auto failed = UpdateCheckAlert::content(failedCheck, QStringLiteral("1.0"));
    QVERIFY(failed.message.endsWith(QStringLiteral("offline")));

    // Shown without blocking: the call returns with the window open.
    UpdateCheckAlert::present(failedCheck, QStringLiteral("1.0"));
    QMessageBox *box = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("updateCheckAlert"))
            box = qobject_cast<QMessageBox *>(widget);
    }
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    box->close();
}

QS_REGISTER_TEST(TestUpdateController);
#include "tst_UpdateController.moc"
