#include "Models/RunnerActivity.h"
#include "support/TestMain.h"

using Kind = RunnerActivity::Kind;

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
    QTest::addColumn<RunnerActivity>("activity");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("busy");
    QTest::newRow("idle") << RunnerActivity::idle() << Kind::idle << "Quillstem is ready" << false;
    QTest::newRow("preparing") << RunnerActivity::preparing() << Kind::preparing
                               << "Preparing to run" << true;
    QTest::newRow("building") << RunnerActivity::building() << Kind::building << "Building" << true;
    QTest::newRow("launching") << RunnerActivity::launching() << Kind::launching << "Launching"
                               << true;
    QTest::newRow("running") << RunnerActivity::running() << Kind::running << "App is running"
                             << true;
    // A start asked for while a stop is still going on is refused as busy.
    QTest::newRow("stopping") << RunnerActivity::stopping() << Kind::stopping << "Stopping" << true;
    QTest::newRow("failed") << RunnerActivity::failed(u"Build failed."_qs) << Kind::failed
                            << "Last run failed: Build failed." << false;
    QTest::newRow("failed without message")
            << RunnerActivity::failed(QString()) << Kind::failed << "Last run failed: " << false;
    QTest::newRow("default is idle")
            << RunnerActivity() << Kind::idle << "Quillstem is ready" << false;
}

void TestRunnerActivity::textsAndBusyRule()
{
    QFETCH(RunnerActivity, activity);
    QFETCH(Kind, kind);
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
    QVERIFY(RunnerActivity::failed(u"a"_qs) != RunnerActivity::failed(u"A"_qs));
    QVERIFY(RunnerActivity::failed(QString()) != RunnerActivity::idle());
    QVERIFY(RunnerActivity::building() != RunnerActivity::launching());
    QCOMPARE(RunnerActivity::failed(u"x"_qs).message(), u"x"_qs);
    QVERIFY(RunnerActivity::running().message().isEmpty());
}

void TestRunnerActivity::wireText()
{
    QStringList words;
    for (const Kind kind : {Kind::idle,
                            Kind::preparing,
                            Kind::building,
                            Kind::launching,
                            Kind::running,
                            Kind::stopping,
                            Kind::failed}) {
        words.append(toWireText(kind));
        QCOMPARE(parseRunnerActivityKind(toWireText(kind)), std::optional(kind));
    }
    QCOMPARE(words.join(u' '), u"idle preparing building launching running stopping failed"_qs);
    QCOMPARE(parseRunnerActivityKind(u"Idle"), std::optional<Kind>());
}

QS_REGISTER_TEST(TestRunnerActivity);
#include "tst_RunnerActivity.moc"
