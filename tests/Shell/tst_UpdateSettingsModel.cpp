/*
 * Tests UpdateSettingsModel in two forms. A default-constructed model is unavailable: every getter
 * reads false or empty, and its setters and checkForUpdates change nothing. An available model,
 * built by availableModel from initial values and three callbacks that record into Calls, keeps
 * several rules. A change is published before its updater callback runs. The download switch
 * reaches the updater only when checks are on and automatic updates are allowed. checkForUpdates
 * calls through only while the model can check. The publish methods emit their change signal on
 * every call, even when the value has not changed.
 */
#include "ViewModels/Settings/UpdateSettingsModel.h"
#include "support/TestMain.h"

#include <QSignalSpy>

class TestUpdateSettingsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unavailableModelIgnoresEverything();
    void automaticChecksPublishThenCallUpdater();
    void downloadsNeedChecksAndPermission_data();
    void downloadsNeedChecksAndPermission();
    void checkOnlyWhenUpdaterCan();
    void everyPublishNotifies();
};

namespace {

// Records each callback made by the model: the values passed to the checks and downloads
// callbacks, in order, and how many times check-now was called.
struct Calls
{
    QList<bool> checks;
    QList<bool> downloads;
    int checkNow = 0;
};

// The constructor arguments, in order, are canCheck, automatic checks, automatic downloads (always
// false here), whether automatic updates are allowed and no last-check date, followed by the three
// callbacks. The lambdas hold calls by reference, so calls must outlive the model; each test
// declares it first.
std::unique_ptr<UpdateSettingsModel> availableModel(Calls &calls,
                                                    bool canCheck,
                                                    bool checks,
                                                    bool allows)
{
    return std::make_unique<UpdateSettingsModel>(
            canCheck,
            checks,
            false,
            allows,
            std::nullopt,
            [&calls](bool v) { calls.checks.append(v); },
            [&calls](bool v) { calls.downloads.append(v); },
            [&calls] { ++calls.checkNow; });
}

} // namespace

void TestUpdateSettingsModel::unavailableModelIgnoresEverything()
{
    UpdateSettingsModel model;
    QVERIFY(!model.isAvailable());
    QVERIFY(!model.canCheckForUpdates());
    QVERIFY(!model.automaticallyChecksForUpdates());
    QVERIFY(!model.automaticallyDownloadsUpdates());
    QVERIFY(!model.allowsAutomaticUpdates());
    QCOMPARE(model.lastUpdateCheckDate(), std::nullopt);

    QSignalSpy checks(&model, &UpdateSettingsModel::automaticallyChecksForUpdatesChanged);
    model.setAutomaticallyChecksForUpdates(true);
    model.setAutomaticallyDownloadsUpdates(true);
    model.checkForUpdates();
    // No signal fires and the value stays false.
    QCOMPARE(checks.count(), 0);
    QVERIFY(!model.automaticallyChecksForUpdates());
}

void TestUpdateSettingsModel::automaticChecksPublishThenCallUpdater()
{
    Calls calls;
    const auto model = availableModel(calls, true, false, true);
    bool publishedBeforeCall = false;
    // The slot runs while the signal is being emitted. Finding calls.checks still empty at that
    // point proves the model publishes before it calls the updater.
    connect(model.get(), &UpdateSettingsModel::automaticallyChecksForUpdatesChanged, this, [&] {
        publishedBeforeCall = calls.checks.isEmpty();
    });
    model->setAutomaticallyChecksForUpdates(true);
    QVERIFY(publishedBeforeCall);
    QVERIFY(model->automaticallyChecksForUpdates());
    QCOMPARE(calls.checks, QList<bool>{true});
}

void TestUpdateSettingsModel::downloadsNeedChecksAndPermission_data()
{
    QTest::addColumn<bool>("checks");
    QTest::addColumn<bool>("allows");
    QTest::addColumn<bool>("reachesUpdater");
    QTest::newRow("checks on, allowed") << true << true << true;
    // For example, with checks off but downloads allowed, the model stays false and the downloads
    // callback never receives a value.
    QTest::newRow("checks off, allowed") << false << true << false;
    QTest::newRow("checks on, not allowed") << true << false << false;
    QTest::newRow("neither") << false << false << false;
}

void TestUpdateSettingsModel::downloadsNeedChecksAndPermission()
{
    QFETCH(bool, checks);
    QFETCH(bool, allows);
    QFETCH(bool, reachesUpdater);
    Calls calls;
    const auto model = availableModel(calls, true, checks, allows);
    model->setAutomaticallyDownloadsUpdates(true);
    QCOMPARE(model->automaticallyDownloadsUpdates(), reachesUpdater);
    QCOMPARE(calls.downloads, reachesUpdater ? QList<bool>{true} : QList<bool>{});
}

void TestUpdateSettingsModel::checkOnlyWhenUpdaterCan()
{
    Calls calls;
    const auto model = availableModel(calls, false, false, false);
    model->checkForUpdates();
    QCOMPARE(calls.checkNow, 0);
    // Publishing that the updater can check lets the next checkForUpdates through, so checkNow
    // goes from 0 to 1.
    model->publishCanCheckForUpdates(true);
    model->checkForUpdates();
    QCOMPARE(calls.checkNow, 1);
}

void TestUpdateSettingsModel::everyPublishNotifies()
{
    Calls calls;
    const auto model = availableModel(calls, true, true, false);
    QSignalSpy canCheck(model.get(), &UpdateSettingsModel::canCheckForUpdatesChanged);
    QSignalSpy date(model.get(), &UpdateSettingsModel::lastUpdateCheckDateChanged);
    model->publishCanCheckForUpdates(true);
    // The same value is published twice and is counted twice, so nothing filters out repeats.
    // Publishing an empty date when the date is already empty still emits once.
    model->publishCanCheckForUpdates(true);
    model->publishLastUpdateCheckDate(std::nullopt);
    QCOMPARE(canCheck.count(), 2);
    QCOMPARE(date.count(), 1);
}

QS_REGISTER_TEST(TestUpdateSettingsModel);
#include "tst_UpdateSettingsModel.moc"
