/*
 * Checks RunnerActivity's named constructors against their kind, status text and busy flag, then
 * checks equality and the wire spelling of each kind. textsAndBusyRule_data fills a table, and
 * QTest runs textsAndBusyRule once for each row of it.
 */
#include "Models/RunnerActivity.h"
#include "support/TestMain.h"

using ActivityKind = RunnerActivity::Kind;

class TestRunnerActivity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsAndBusyRule_data();
    void textsAndBusyRule();
    void equality();
    void wireText();
};

void TestRunnerActivity::textsAndBusyRule_data()
{
    // Values are streamed into each row in column order, and QFETCH looks columns up by name. A
    // type or order mismatch fails only when the test runs.
    QTest::addColumn<RunnerActivity>("activity");
    QTest::addColumn<ActivityKind>("kind");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("busy");
    QTest::newRow("idle") << RunnerActivity::idle() << ActivityKind::idle << "Quillstem is ready"
                          << false;
    QTest::newRow("preparing") << RunnerActivity::preparing() << ActivityKind::preparing
                               << "Preparing to run" << true;
    QTest::newRow("building") << RunnerActivity::building() << ActivityKind::building << "Building"
                              << true;
    QTest::newRow("launching") << RunnerActivity::launching() << ActivityKind::launching
                               << "Launching" << true;
    QTest::newRow("running") << RunnerActivity::running() << ActivityKind::running
                             << "App is running" << true;
    // A start asked for while a stop is still going on is refused as busy.
    QTest::newRow("stopping") << RunnerActivity::stopping() << ActivityKind::stopping << "Stopping"
                              << true;
    // failed puts its message after a fixed prefix. The next row shows that an empty message still
    // keeps the prefix and its trailing space. In this table only idle and failed report not busy.
    QTest::newRow("failed") << RunnerActivity::failed(u"Build failed."_qs) << ActivityKind::failed
                            << "Last run failed: Build failed." << false;
    QTest::newRow("failed without message") << RunnerActivity::failed(QString())
                                            << ActivityKind::failed << "Last run failed: " << false;
    // A default-constructed activity matches idle() on kind, text and busy flag.
    QTest::newRow("default is idle")
            << RunnerActivity() << ActivityKind::idle << "Quillstem is ready" << false;
}

void TestRunnerActivity::textsAndBusyRule()
{
    QFETCH(RunnerActivity, activity);
    QFETCH(ActivityKind, kind);
    QFETCH(QString, status);
    QFETCH(bool, busy);
    QCOMPARE(activity.kind(), kind);
    QCOMPARE(activity.statusMessage(), status);
    QCOMPARE(activity.isBusy(), busy);
}

void TestRunnerActivity::equality()
{
    QCOMPARE(RunnerActivity::stopping(), RunnerActivity::stopping());
    QCOMPARE(RunnerActivity::failed(u"a"_qs), RunnerActivity::failed(u"a"_qs));
    QVERIFY(RunnerActivity::failed(u"a"_qs) != RunnerActivity::failed(u"b"_qs));
    // Messages are compared case-sensitively. The next line shows that a failure with no text
    // still differs from idle, so the kind takes part in equality and not only the message.
    QVERIFY(RunnerActivity::failed(u"a"_qs) != RunnerActivity::failed(u"A"_qs));
    QVERIFY(RunnerActivity::failed(QString()) != RunnerActivity::idle());
    QVERIFY(RunnerActivity::building() != RunnerActivity::launching());
    // message() returns the text given to failed, and it is empty for kinds made without one.
    QCOMPARE(RunnerActivity::failed(u"x"_qs).message(), u"x"_qs);
    QVERIFY(RunnerActivity::running().message().isEmpty());
}

void TestRunnerActivity::wireText()
{
    QStringList words;
    for (const ActivityKind kind : {ActivityKind::idle,
                                    ActivityKind::preparing,
                                    ActivityKind::building,
                                    ActivityKind::launching,
                                    ActivityKind::running,
                                    ActivityKind::stopping,
                                    ActivityKind::failed}) {
        // Each kind is written and then parsed back, so toWireText and parseRunnerActivityKind
        // must stay inverses. A new kind has to be added to this list for it to be checked.
        words.append(toWireText(kind));
        QCOMPARE(parseRunnerActivityKind(toWireText(kind)), std::optional(kind));
    }
    QCOMPARE(words.join(u' '), u"idle preparing building launching running stopping failed"_qs);
    // Parsing is case-sensitive: a capitalised spelling yields an empty optional rather than idle.
    QCOMPARE(parseRunnerActivityKind(u"Idle"), std::optional<ActivityKind>());
}

QS_REGISTER_TEST(TestRunnerActivity);
#include "tst_RunnerActivity.moc"
