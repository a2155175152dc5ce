/*
 * Checks how failure notification permission is mapped from the system status, read without
 * prompting, and requested only when needed. FakeNotifications plays the system notification
 * service: the test sets its status, and its prompt switches the status to statusAfterPrompt.
 * FailureNotificationAuthorizationService::standard wraps that fake for the settings model. The
 * last two tests instead build the service from lambdas and use Gate to hold each status answer
 * until the test releases it. This lets them finish requests out of order, or after the model is
 * gone.
 */
#include "Services/FailureNotificationAuthorizationService.h"
#include "Services/UserNotificationServicing.h"
#include "ViewModels/Settings/FailureNotificationSettingsModel.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QSignalSpy>

#include <QCoro/QCoroSignal>

using AuthorizationStatus = FailureNotificationAuthorizationStatus;
using SystemStatus = UserNotificationAuthorizationStatus;
// Both status enums are used as QTest data columns, which requires them to be declared as
// metatypes.
Q_DECLARE_METATYPE(FailureNotificationAuthorizationStatus)
Q_DECLARE_METATYPE(UserNotificationAuthorizationStatus)

namespace {

// A notification service whose permission the test sets; the prompt grants or refuses.
class FakeNotifications : public UserNotificationServicing
{
public:
    // Read by authorizationStatus. requestAuthorization overwrites it with statusAfterPrompt, so
    // any later read sees the answer to the prompt.
    SystemStatus status = SystemStatus::notDetermined;
    SystemStatus statusAfterPrompt = SystemStatus::authorized;
    // prompts counts requestAuthorization calls and settingsOpened counts openSystemSettings
    // calls; the tests compare both.
    int prompts = 0;
    int settingsOpened = 0;

    void notifyRunFailure(const QString &, const QString &) override { }
    QCoro::Task<SystemStatus> authorizationStatus() override { co_return status; }
    QCoro::Task<bool> requestAuthorization() override
    {
        ++prompts;
        // The result is true only when the new status is authorized; a refused prompt returns
        // false.
        status = statusAfterPrompt;
        co_return status == SystemStatus::authorized;
    }
    void openSystemSettings() override { ++settingsOpened; }
    bool canOpenSystemSettings() const override { return true; }
};

// Answers each status request when the test releases it, in the order the test chooses.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Suspends until released is emitted, then answers with the status given at the call. One
    // release resumes every task waiting on this gate at that moment.
    QCoro::Task<AuthorizationStatus> wait(AuthorizationStatus answer)
    {
        co_await qCoro(this, &Gate::released);
        co_return answer;
    }
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

} // namespace

class TestFailureNotificationSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mapping_data();
    void mapping();
    void startsUnknownAndRefreshNeverPrompts();
    void requestIfNeeded_data();
    void requestIfNeeded();
    void lastToFinishWins();
    void modelGoneWhileWaiting();
};

void TestFailureNotificationSettings::mapping_data()
{
    // Provisional and ephemeral both count as authorized. An out-of-range system value such as 42
    // falls back to denied, not to unavailable or notDetermined.
    QTest::addColumn<SystemStatus>("system");
    QTest::addColumn<AuthorizationStatus>("expected");
    QTest::newRow("not determined")
            << SystemStatus::notDetermined << AuthorizationStatus::notDetermined;
    QTest::newRow("denied") << SystemStatus::denied << AuthorizationStatus::denied;
    QTest::newRow("authorized") << SystemStatus::authorized << AuthorizationStatus::authorized;
    QTest::newRow("provisional") << SystemStatus::provisional << AuthorizationStatus::authorized;
    QTest::newRow("ephemeral") << SystemStatus::ephemeral << AuthorizationStatus::authorized;
    QTest::newRow("no service") << SystemStatus::unavailable << AuthorizationStatus::unavailable;
    QTest::newRow("a value added later")
            << static_cast<SystemStatus>(42) << AuthorizationStatus::denied;
}

void TestFailureNotificationSettings::mapping()
{
    QFETCH(SystemStatus, system);
    QFETCH(AuthorizationStatus, expected);
    QCOMPARE(FailureNotificationAuthorizationService::status(system), expected);
}

void TestFailureNotificationSettings::startsUnknownAndRefreshNeverPrompts()
{
    FakeNotifications notifications;
    FailureNotificationSettingsModel model(
            FailureNotificationAuthorizationService::standard(&notifications));
    // Before any read, the model reports unknown. refreshStatus then reads notDetermined without
    // prompting, so prompts stays 0.
    QCOMPARE(model.authorizationStatus(), AuthorizationStatus::unknown);
    QVERIFY(QuillstemTest::runTask(model.refreshStatus()));
    QCOMPARE(model.authorizationStatus(), AuthorizationStatus::notDetermined);
    QCOMPARE(notifications.prompts, 0);
    model.openSystemSettings();
    QCOMPARE(notifications.settingsOpened, 1);
}

void TestFailureNotificationSettings::requestIfNeeded_data()
{
    // A prompt happens only from notDetermined, and then the prompt's answer is published. From
    // provisional, ephemeral or denied, statusAfterPrompt is never used and the mapped current
    // status is published. For example, provisional gives authorized with 0 prompts.
    QTest::addColumn<SystemStatus>("before");
    QTest::addColumn<SystemStatus>("afterPrompt");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<AuthorizationStatus>("published");
    QTest::newRow("not asked yet, user allows")
            << SystemStatus::notDetermined << SystemStatus::authorized << 1
            << AuthorizationStatus::authorized;
    QTest::newRow("not asked yet, user refuses")
            << SystemStatus::notDetermined << SystemStatus::denied << 1
            << AuthorizationStatus::denied;
    QTest::newRow("provisional, no prompt") << SystemStatus::provisional << SystemStatus::denied
                                            << 0 << AuthorizationStatus::authorized;
    QTest::newRow("ephemeral, no prompt") << SystemStatus::ephemeral << SystemStatus::denied << 0
                                          << AuthorizationStatus::authorized;
    QTest::newRow("denied earlier, no prompt")
            << SystemStatus::denied << SystemStatus::authorized << 0 << AuthorizationStatus::denied;
}

void TestFailureNotificationSettings::requestIfNeeded()
{
    QFETCH(SystemStatus, before);
    QFETCH(SystemStatus, afterPrompt);
    QFETCH(int, prompts);
    QFETCH(AuthorizationStatus, published);
    FakeNotifications notifications;
    notifications.status = before;
    notifications.statusAfterPrompt = afterPrompt;
    FailureNotificationSettingsModel model(
            FailureNotificationAuthorizationService::standard(&notifications));
    // The request must run to completion through runTask before the counters and the published
    // status are compared.
    QVERIFY(QuillstemTest::runTask(model.requestAuthorizationIfNeeded()));
    QCOMPARE(notifications.prompts, prompts);
    QCOMPARE(model.authorizationStatus(), published);
}

void TestFailureNotificationSettings::lastToFinishWins()
{
    Gate first;
    Gate second;
    int calls = 0;
    // The first callable answers the requests. Its first call waits on first and answers
    // authorized; every later call waits on second and answers denied.
    FailureNotificationAuthorizationService service{
            [&]() -> QCoro::Task<AuthorizationStatus> {
                return ++calls == 1 ? first.wait(AuthorizationStatus::authorized)
                                    : second.wait(AuthorizationStatus::denied);
            },
            []() -> QCoro::Task<AuthorizationStatus> { co_return AuthorizationStatus::denied; },
            [] {
            }};
    FailureNotificationSettingsModel model(service);
    // a and b keep both requests alive while they wait. The second finishes first and publishes
    // denied; the first then finishes and overwrites it with authorized. So the status follows
    // whichever request finished last, not whichever started last.
    auto a = model.requestAuthorizationIfNeeded();
    auto b = model.requestAuthorizationIfNeeded();
    second.release();
    QTRY_COMPARE(model.authorizationStatus(), AuthorizationStatus::denied);
    first.release();
    QTRY_COMPARE(model.authorizationStatus(), AuthorizationStatus::authorized);
}

void TestFailureNotificationSettings::modelGoneWhileWaiting()
{
    Gate gate;
    FailureNotificationAuthorizationService service{
            [&]() { return gate.wait(AuthorizationStatus::notDetermined); },
            []() -> QCoro::Task<AuthorizationStatus> { co_return AuthorizationStatus::denied; },
            [] {
            }};
    // The model lives on the heap so that it can be destroyed while its request is still suspended
    // in the gate.
    auto model = std::make_unique<FailureNotificationSettingsModel>(service);
    auto pending = model->requestAuthorizationIfNeeded();
    model.reset();
    // Releasing the gate resumes the request after its model is gone, and the pending task must
    // still complete.
    gate.release();
    QVERIFY(QuillstemTest::runTask(std::move(pending)));
}

QS_REGISTER_TEST(TestFailureNotificationSettings);
#include "tst_FailureNotificationSettings.moc"
