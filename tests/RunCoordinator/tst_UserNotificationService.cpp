/*
 * Checks that a run failure becomes a user notification only when the notification centre allows
 * it, using a fake centre shared through a shared_ptr. Each test sets the fake's authorization
 * status and prompt answer, wraps it in a UserNotificationService, calls notifyRunFailure, then
 * reads the fake's counters: status reads, prompts and added requests. Some tests set holdsAnswers
 * so that the fake keeps its replies until answer() is called. They then wait on answersDelivered,
 * which shows the asynchronous order: status first, then the prompt, then the post. The last test
 * awaits the service's own permission calls.
 */
#include "FakeNotificationCenter.h"
#include "Services/UserNotificationService.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QSignalSpy>
#include <QUuid>

using Status = UserNotificationAuthorizationStatus;
// Registers the status enum with the meta-type system so that QTest data columns and QFETCH can
// carry it.
Q_DECLARE_METATYPE(UserNotificationAuthorizationStatus)

class TestUserNotificationService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void postsOnlyWithPermission_data();
    void postsOnlyWithPermission();
    void theNotification();
    void theBodyIsCutAtFiveHundredCharacters_data();
    void theBodyIsCutAtFiveHundredCharacters();
    void twoFailuresPostTwoNotifications();
    void returnsBeforeThePermissionIsKnown();
    void aServiceGoneBeforeTheAnswerPostsNothing_data();
    void aServiceGoneBeforeTheAnswerPostsNothing();
    void permissionQuestionsGoToTheCentre();
};

// Only notDetermined leads to a prompt. The denied and unavailable rows set grantsAtPrompt to true
// and still expect no prompt and no post, so a willing prompt is never reached for them.
void TestUserNotificationService::postsOnlyWithPermission_data()
{
    QTest::addColumn<Status>("status");
    QTest::addColumn<bool>("grantsAtPrompt");
    QTest::addColumn<int>("prompts");
    QTest::addColumn<int>("posted");

    QTest::newRow("authorized") << Status::authorized << false << 0 << 1;
    QTest::newRow("provisional") << Status::provisional << false << 0 << 1;
    QTest::newRow("ephemeral") << Status::ephemeral << false << 0 << 1;
    QTest::newRow("denied: no prompt, nothing") << Status::denied << true << 0 << 0;
    QTest::newRow("no service: no prompt, nothing") << Status::unavailable << true << 0 << 0;
    QTest::newRow("never asked, allowed at the prompt") << Status::notDetermined << true << 1 << 1;
    QTest::newRow("never asked, refused at the prompt") << Status::notDetermined << false << 1 << 0;
}

// Without holdsAnswers the fake answers at once, so every counter is final when notifyRunFailure
// returns.
void TestUserNotificationService::postsOnlyWithPermission()
{
    QFETCH(Status, status);
    QFETCH(bool, grantsAtPrompt);
    QFETCH(int, prompts);
    QFETCH(int, posted);

    auto center = std::make_shared<FakeNotificationCenter>();
    center->status = status;
    center->grantsAtPrompt = grantsAtPrompt;
    UserNotificationService service(center);

    service.notifyRunFailure(QStringLiteral("App"), QStringLiteral("Build failed"));

    // The status is read exactly once per failure in every row, including the rows that then
    // prompt.
    QCOMPARE(center->statusReads, 1);
    QCOMPARE(center->prompts, prompts);
    QCOMPARE(center->added.size(), posted);
}

// The fake is left at its defaults here, and the test expects one post, so a fresh fake allows
// posting.
void TestUserNotificationService::theNotification()
{
    auto center = std::make_shared<FakeNotificationCenter>();
    UserNotificationService service(center);

    service.notifyRunFailure(QStringLiteral("Sample App"),
                             QStringLiteral("The app exited with status 3."));

    QCOMPARE(center->added.size(), 1);
    const NotificationRequest &request = center->added.constFirst();
    // The title wraps the application name and uses the typographic apostrophe U+2019, not an
    // ASCII quote.
    QCOMPARE(request.title, QStringLiteral("Quillstem couldn\u2019t run Sample App"));
    QCOMPARE(request.body, QStringLiteral("The app exited with status 3."));
    QVERIFY(request.playsDefaultSound);
    // QUuid::fromString gives a null UUID for text it cannot parse, so this checks that the
    // identifier is UUID text.
    QVERIFY(!QUuid::fromString(request.identifier).isNull());
}

// Rows: 600 letters keep the first 500, exactly 500 are kept whole, and a short message is
// untouched.
void TestUserNotificationService::theBodyIsCutAtFiveHundredCharacters_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("body");

    const QString fiveHundred(500, QLatin1Char('x'));
    QTest::newRow("600 characters: the first 500") << QString(600, QLatin1Char('x')) << fiveHundred;
    QTest::newRow("500 characters: whole") << fiveHundred << fiveHundred;
    QTest::newRow("shorter: whole") << QStringLiteral("short") << QStringLiteral("short");

    // A letter with its combining accent is one character and is never split.
    QString accented;
    // Each pass adds "e" plus U+0301, two UTF-16 units that form one letter, so 501 passes give
    // 1002 units.
    for (int i = 0; i < 501; ++i)
        accented += QStringLiteral("e\u0301");
    // left(1000) is 500 whole pairs. The limit therefore counts letters, not UTF-16 units: a cut
    // at 500 units would keep only 250 letters.
    QTest::newRow("501 accented letters: 500 whole letters") << accented << accented.left(1000);
}

void TestUserNotificationService::theBodyIsCutAtFiveHundredCharacters()
{
    QFETCH(QString, message);
    QFETCH(QString, body);

    auto center = std::make_shared<FakeNotificationCenter>();
    UserNotificationService service(center);
    service.notifyRunFailure(QStringLiteral("App"), message);

    QCOMPARE(center->added.size(), 1);
    QCOMPARE(center->added.constFirst().body, body);
}

// Each post gets a new identifier, so the second failure adds a notification alongside the first
// instead of sharing its identifier.
void TestUserNotificationService::twoFailuresPostTwoNotifications()
{
    auto center = std::make_shared<FakeNotificationCenter>();
    UserNotificationService service(center);

    service.notifyRunFailure(QStringLiteral("App"), QStringLiteral("first"));
    service.notifyRunFailure(QStringLiteral("App"), QStringLiteral("second"));

    QCOMPARE(center->added.size(), 2);
    QVERIFY(center->added.at(0).identifier != center->added.at(1).identifier);
    QCOMPARE(center->added.at(1).body, QStringLiteral("second"));
}

// With answers held, notifyRunFailure returns after asking for the status, before any prompt. The
// first answer delivers notDetermined, which leads to one prompt but no post. The second answer
// delivers the grant, and only then is one notification added.
void TestUserNotificationService::returnsBeforeThePermissionIsKnown()
{
    auto center = std::make_shared<FakeNotificationCenter>();
    center->holdsAnswers = true;
    center->status = Status::notDetermined;
    UserNotificationService service(center);
    // Counts notificationAdded signals, so the post is seen at the moment it happens, not just in
    // the final list.
    QSignalSpy added(center.get(), &FakeNotificationCenter::notificationAdded);

    service.notifyRunFailure(QStringLiteral("App"), QStringLiteral("failed"));
    QCOMPARE(center->statusReads, 1);
    QCOMPARE(center->prompts, 0);

    center->answer(); // the status: not asked yet
    // Replies arrive asynchronously, so the test waits until the fake reports this answer as
    // delivered before checking the service's reaction.
    QVERIFY(QuillstemTest::waitUntil([&] { return center->answersDelivered == 1; }));
    QCOMPARE(center->prompts, 1);
    QCOMPARE(added.size(), 0);

    center->answer(); // the prompt: allowed
    QVERIFY(QuillstemTest::waitUntil([&] { return center->answersDelivered == 2; }));
    QCOMPARE(added.size(), 1);
}

// answersBeforeRelease is how many replies reach a live service. With authorized, the service goes
// while the status read is pending. With notDetermined and one answer, it goes while the prompt is
// pending.
void TestUserNotificationService::aServiceGoneBeforeTheAnswerPostsNothing_data()
{
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("answersBeforeRelease");

    QTest::newRow("gone while the status is read") << Status::authorized << 0;
    QTest::newRow("gone while the user is asked") << Status::notDetermined << 1;
}

void TestUserNotificationService::aServiceGoneBeforeTheAnswerPostsNothing()
{
    QFETCH(Status, status);
    QFETCH(int, answersBeforeRelease);

    auto center = std::make_shared<FakeNotificationCenter>();
    center->holdsAnswers = true;
    center->status = status;
    auto service = std::make_unique<UserNotificationService>(center);

    service->notifyRunFailure(QStringLiteral("App"), QStringLiteral("failed"));
    for (int i = 1; i <= answersBeforeRelease; ++i) {
        center->answer();
        QVERIFY(QuillstemTest::waitUntil([&] { return center->answersDelivered == i; }));
    }
    // The service is destroyed with one reply still queued. That reply is then delivered, yet
    // nothing is posted, so the pending continuation must not act for a destroyed service.
    service.reset();
    center->answer();
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return center->answersDelivered == answersBeforeRelease + 1; }));

    QCOMPARE(center->added.size(), 0);
}

// The permission calls are answered by the centre: notDetermined before the prompt, and authorized
// after a granting prompt. Asking for permission alone posts nothing.
void TestUserNotificationService::permissionQuestionsGoToTheCentre()
{
    auto center = std::make_shared<FakeNotificationCenter>();
    center->status = Status::notDetermined;
    center->grantsAtPrompt = true;
    UserNotificationService service(center);

    // Awaited in order, so the second status read sees the result of the prompt.
    QS_AWAIT(before, service.authorizationStatus());
    QCOMPARE(before, Status::notDetermined);
    QS_AWAIT(granted, service.requestAuthorization());
    QVERIFY(granted);
    QS_AWAIT(after, service.authorizationStatus());
    QCOMPARE(after, Status::authorized);
    QCOMPARE(center->added.size(), 0);
}

QS_REGISTER_TEST(TestUserNotificationService);
#include "tst_UserNotificationService.moc"
