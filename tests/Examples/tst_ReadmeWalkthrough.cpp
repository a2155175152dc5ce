#include "RunningApplication.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The README's walkthrough and its failing build, run as a person pastes them into a shell in
// some other folder, several times against one running application: the second walk must reuse
// what the first made and read just as well, and a walk must hold when configurations of the
// same name that are not its own exist (names need not be unique).
class TestReadmeWalkthrough : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void walkSucceeds_data();
    void walkSucceeds();

private:
    // The configurations named "Sample", each as its project path.
    QStringList samples() const;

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

QStringList TestReadmeWalkthrough::samples() const
{
    const auto listed = m_application.runShell(QStringLiteral("quillstem --json config list"));
    if (!listed)
        return {QStringLiteral("(no list: %1)").arg(listed.error())};
    QStringList projects;
    const QJsonArray configurations = QJsonDocument::fromJson(*listed)
                                              .object()
                                              .value(QStringLiteral("configurations"))
                                              .toArray();
    for (const QJsonValue &configuration : configurations) {
        if (configuration[QStringLiteral("name")].toString() == QLatin1String("Sample"))
            projects.append(configuration[QStringLiteral("projectPath")].toString());
    }
    return projects;
}

void TestReadmeWalkthrough::walkSucceeds_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("createsSample");
    QTest::newRow("first walk makes Sample") << QString() << true;
    QTest::newRow("second walk reuses it") << QString() << false;
    // Two "Sample"s of another project, and none of the walk's own: by name alone, the walk
    // would select none of them, or someone else's.
    QTest::newRow("two other Samples exist")
            << QStringLiteral("set -euo pipefail\n"
                              "projects=\"$QUILLSTEM_SYSTEM_ROOT/Projects\"\n"
                              "cp -R \"$projects/SampleApp\" \"$projects/Elsewhere\"\n"
                              "for id in $(quillstem --json config list | jq -r "
                              "'.configurations[] | select(.name == \"Sample\") | .id'); do\n"
                              "    quillstem config delete \"$id\" --yes\n"
                              "done\n"
                              "for twice in 1 2; do\n"
                              "    quillstem config create --project "
                              "\"$projects/Elsewhere/SampleApp.xcodeproj\" --destination "
                              "\"iPhone 16 Pro\" --name Sample --no-activate\n"
                              "done\n")
            << true;
}

void TestReadmeWalkthrough::walkSucceeds()
{
    QFETCH(QString, before);
    QFETCH(bool, createsSample);
    if (!before.isEmpty()) {
        const auto prepared = m_application.runShell(before);
        QVERIFY2(prepared, failureText(prepared).constData());
    }
    const QString project = m_application.root().sampleProjectPath();
    const QStringList samplesBefore = samples();
    QTemporaryDir elsewhere;
    const auto printed = m_application.runShell(m_walk, elsewhere.path());
    QVERIFY2(printed, failureText(printed).constData());
    const QString output = QString::fromUtf8(*printed);

    // The walk's own "Sample" is made once, of the sample project, beside any others.
    QStringList expected = samplesBefore;
    if (createsSample)
        expected.append(project);
    QCOMPARE(samples(), expected);
    QCOMPARE(samples().count(project), 1);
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
