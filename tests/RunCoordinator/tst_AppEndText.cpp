/*
 * Checks AppEndText::make against three launch logs, one from a simulator and two from a device,
 * each ending in the same two app lines. The headline must carry exit status 3 and the app's last
 * line. FailureExplanation::of on the description must return exactly those lines, even with a
 * note appended after them.
 */
#include "Models/FailureExplanation.h"
#include "Services/AppEndText.h"
#include "support/TestMain.h"

#include <QTest>

// What a run that launched its app says of the app's end: the app's own lines, never the
// launch tool's, however much the tool says before it announces the app.
class TestAppEndText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theLastLinesAreTheApps_data();
    void theLastLinesAreTheApps();
};

void TestAppEndText::theLastLinesAreTheApps_data()
{
    QTest::addColumn<QString>("launchLog");
    QTest::addColumn<QStringList>("lines");

    const QStringList app{QStringLiteral("Loading the library"),
                          QStringLiteral("Fatal error: Index out of range")};
    // Every row appends the same app text after the tool's output, so every row expects the same
    // two lines.
    const QString appText = app.join(QLatin1Char('\n')) + QLatin1Char('\n');
    QTest::newRow("a simulator")
            << QStringLiteral("$ xcrun simctl launch --console-pty 1234 com.example.App\n\n"
                              "com.example.App: 17400\n")
                    + appText
            << app;
    // The device tool's announcement and its waiting line sit directly before the app text.
    QTest::newRow("a device, announced at once")
            << QStringLiteral(
                       "$ xcrun devicectl device process launch --console --device D "
                       "com.example.App\n\nLaunched application with com.example.App "
                       "bundle identifier.\nWaiting for the application to terminate\u2026\n")
                    + appText
            << app;
    // Timestamped tunnel and disk-image lines come before the announcement and must not be taken
    // for app output.
    QTest::newRow("a device whose tool says more before its announcement")
            << QStringLiteral("$ xcrun devicectl device process launch --console --device D "
                              "com.example.App\n\n10:02:03  Acquired tunnel connection to device.\n"
                              "10:02:03  Enabling developer disk image services.\n"
                              "Launched application with com.example.App bundle identifier.\n"
                              "Waiting for the application to terminate\u2026\n")
                    + appText
            << app;
}

void TestAppEndText::theLastLinesAreTheApps()
{
    QFETCH(QString, launchLog);
    QFETCH(QStringList, lines);
    // For every row the headline must read "App exited with status 3: Fatal error: Index out of
    // range".
    const AppEndText text = AppEndText::make(
            {QStringLiteral("App"), QStringLiteral("com.example.App")}, 3, false, launchLog);
    QCOMPARE(text.headline, QStringLiteral("App exited with status 3: ") + lines.constLast());
    // A run that failed at runtime after launch, the case in which the explanation is taken from
    // the app's lines.
    FailureExplanation::Reached reached;
    reached.failedStage = RunnerOperationStage::runtime;
    reached.launched = true;
    const std::optional<FailureExplanation> explained
            = FailureExplanation::of(text.description, reached);
    QVERIFY(explained);
    QCOMPARE(explained->lines(), lines);
    // A note the record adds after them is no line of the app's.
    const std::optional<FailureExplanation> noted = FailureExplanation::of(
            text.description
                    + QStringLiteral("\n\nThe last-run copy of the log was not saved. "
                                     "Could not write /x: disk full."),
            reached);
    // The note, set off by an empty line, must not join the explained lines.
    QVERIFY(noted);
    QCOMPARE(noted->lines(), lines);
}

QS_REGISTER_TEST(TestAppEndText);
#include "tst_AppEndText.moc"
