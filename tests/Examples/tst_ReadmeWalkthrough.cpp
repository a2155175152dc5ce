#include "RunningApplication.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The README's walkthrough and its failing build, run as a person pastes them into a shell in
// some other folder, twice in a row against one running application: the second walk must reuse
// what the first made and read just as well.
class TestReadmeWalkthrough : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void walkSucceeds_data();
    void walkSucceeds();

private:
    ProcessGuard m_guard;
    RunningApplication m_application;
    QString m_walk;
    QByteArray m_sideFile;
};

void TestReadmeWalkthrough::initTestCase()
{
    m_guard.arm();
    const QString missing = RunningApplication::missingTools(
            {QStringLiteral("bash"), QStringLiteral("jq"), QStringLiteral("socat")});
    QVERIFY(QFileInfo(QStringLiteral(QUILLSTEM_APP_PATH)).isExecutable());
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QFile readme(QStringLiteral(QUILLSTEM_REPOSITORY_DIR "/README.md"));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    // Every shell block that drives the application, with the tool or on the socket, in the
    // README's order.
    static const QRegularExpression block(QStringLiteral("```sh\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression drives(
            QStringLiteral("^quillstem |\\$\\(quillstem |UNIX-CONNECT"),
            QRegularExpression::MultilineOption);
    QStringList blocks;
    auto match = block.globalMatch(QString::fromUtf8(readme.readAll()));
    while (match.hasNext()) {
        const QString text = match.next().captured(1);
        if (text.contains(drives))
            blocks.append(text);
    }
    QVERIFY2(blocks.size() >= 3,
             "the README lost its walkthrough, its failing build or its socket example");
    m_walk = blocks.join(QLatin1Char('\n'));

    const auto started = m_application.start();
    QVERIFY2(started, failureText(started).constData());
    QFile side(m_application.root().sampleProjectPath() + QStringLiteral("/xcode-standin.json"));
    QVERIFY2(side.open(QIODevice::ReadOnly), qPrintable(side.fileName()));
    m_sideFile = side.readAll();
}

void TestReadmeWalkthrough::cleanupTestCase()
{
    const auto quit = m_application.quit();
    QVERIFY2(quit, failureText(quit).constData());
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

void TestReadmeWalkthrough::walkSucceeds_data()
{
    QTest::addColumn<bool>("createsSample");
    QTest::newRow("first walk makes Sample") << true;
    QTest::newRow("second walk reuses it") << false;
}

void TestReadmeWalkthrough::walkSucceeds()
{
    QFETCH(bool, createsSample);
    QTemporaryDir elsewhere;
    const auto printed = m_application.runShell(m_walk, elsewhere.path());
    QVERIFY2(printed, failureText(printed).constData());
    const QString output = QString::fromUtf8(*printed);

    QCOMPARE(output.contains(QLatin1String("Created Sample.")), createsSample);
    // The run followed to running, its log's tail, its stop and end; the failing build's
    // headline, errors and diagnosis; the socket's own answer.
    for (const char *expected : {"run of Sample: running",
                                 "running: ",
                                 "=== Quillstem stage: ",
                                 "Stop requested for Sample.",
                                 "run of Sample: stopped",
                                 "build of Sample: failed",
                                 "error: cannot find 'items' in scope",
                                 "Failed stage: build",
                                 "\"ok\":true"})
        QVERIFY2(output.contains(QLatin1String(expected)), qPrintable(output));

    // The failing build leaves the project as it found it.
    QFile side(m_application.root().sampleProjectPath() + QStringLiteral("/xcode-standin.json"));
    QVERIFY(side.open(QIODevice::ReadOnly));
    QCOMPARE(side.readAll(), m_sideFile);
}

QS_REGISTER_TEST(TestReadmeWalkthrough);
#include "tst_ReadmeWalkthrough.moc"
