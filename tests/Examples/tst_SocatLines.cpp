#include "RunningApplication.h"
#include "SkillExample.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <expected>

// The socat line of the README and of the skill, as they give it, sending a request that waits
// for a slow project listing. socat ends its sending side when its input ends and, unless told
// otherwise, closes half a second later; a client that closes before the answer cancels what it
// asked, so a line that does not wait loses the answer and leaves the configuration unmade.
class TestSocatLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aSlowAnswerArrives_data();
    void aSlowAnswerArrives();

private:
    // The configurations of that name, as the application lists them.
    QJsonArray configurationsNamed(const QString &name) const;

    ProcessGuard m_guard;
    RunningApplication m_application;
};

namespace {

// Four times the half second socat waits, unless told otherwise, before it closes.
constexpr int listingMilliseconds = 2000;

// The file's socket example with `request` in place of its own: its lines up to the request
// (where the socket is), then the request piped into socat as the file runs it.
std::expected<QString, QString> sentWithTheFilesSocat(const QString &file,
                                                      const QByteArray &request)
{
    if (request.contains('\''))
        return std::unexpected(QStringLiteral("the request cannot be quoted for the shell"));
    QFile markdown(QStringLiteral(QUILLSTEM_REPOSITORY_DIR "/") + file);
    if (!markdown.open(QIODevice::ReadOnly))
        return std::unexpected(QStringLiteral("cannot read ") + file);
    SkillExamples blocks;
    blocks.read(file, QString::fromUtf8(markdown.readAll()));
    static const QRegularExpression socat(QStringLiteral("\\|\\s*(socat\\b[^\\n]*UNIX-CONNECT.*)$"),
                                          QRegularExpression::MultilineOption);
    static const QRegularExpression socket(QStringLiteral("^sock=.*$"),
                                           QRegularExpression::MultilineOption);
    for (const SkillExample &block : std::as_const(blocks.examples)) {
        const QRegularExpressionMatch client = socat.match(block.text);
        if (!client.hasMatch())
            continue;
        const QRegularExpressionMatch path = socket.match(block.text);
        if (!path.hasMatch())
            return std::unexpected(file + QStringLiteral(": the socat example sets no sock"));
        return QStringLiteral("set -euo pipefail\n%1\nprintf '%s\\n' '%2' | %3\n")
                .arg(path.captured(), QString::fromUtf8(request.trimmed()), client.captured(1));
    }
    return std::unexpected(file + QStringLiteral(" shows no socat line"));
}

} // namespace

void TestSocatLines::initTestCase()
{
    m_guard.arm();
    const QString missing
            = RunningApplication::missingTools({QStringLiteral("bash"), QStringLiteral("socat")});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    const auto started = m_application.start();
    QVERIFY2(started, failureText(started).constData());
    const QJsonObject slowListing{{QStringLiteral("delayMilliseconds"), listingMilliseconds}};
    QVERIFY(m_application.root().setContainerAnswer(m_application.root().sampleProjectPath(),
                                                    QStringLiteral("xcodebuild -list"),
                                                    slowListing));
}

void TestSocatLines::cleanupTestCase()
{
    const auto quit = m_application.quit();
    QVERIFY2(quit, failureText(quit).constData());
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

QJsonArray TestSocatLines::configurationsNamed(const QString &name) const
{
    const auto reply = m_application.send(
            RunningApplication::requestLine(QStringLiteral("listConfigurations")));
    QJsonArray named;
    if (!reply)
        return named;
    const QJsonArray all = QJsonDocument::fromJson(*reply)
                                   .object()
                                   .value(QStringLiteral("configurations"))
                                   .toArray();
    for (const QJsonValue &configuration : all) {
        if (configuration[QStringLiteral("name")].toString() == name)
            named.append(configuration);
    }
    return named;
}

void TestSocatLines::aSlowAnswerArrives_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("the README's socat line, config create") << QStringLiteral("README.md");
    QTest::newRow("the skill's socat line, createConfiguration")
            << QStringLiteral("resources/quillstem-cli/SKILL.md");
}

void TestSocatLines::aSlowAnswerArrives()
{
    QFETCH(QString, file);
    const QString name = QStringLiteral("socat line of ") + file;
    const QString project = m_application.root().sampleProjectPath();
    const QJsonObject fields{
            {QStringLiteral("projectPath"), project},
            {QStringLiteral("destinationReference"), QStringLiteral("iPhone 16 Pro")},
            {QStringLiteral("configurationName"), name},
            {QStringLiteral("makeActive"), false}};
    const auto script = sentWithTheFilesSocat(
            file, RunningApplication::requestLine(QStringLiteral("createConfiguration"), fields));
    QVERIFY2(script, failureText(script).constData());

    const auto printed = m_application.runShell(*script);
    QVERIFY2(printed, failureText(printed).constData());
    const QJsonDocument answer = QJsonDocument::fromJson(printed->trimmed());
    QVERIFY2(answer.isObject(), printed->isEmpty() ? "no answer printed" : printed->constData());
    QVERIFY2(answer[QStringLiteral("ok")].toBool(), printed->constData());
    const QJsonArray made = configurationsNamed(name);
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first()[QStringLiteral("id")],
             answer[QStringLiteral("configuration")][QStringLiteral("id")]);
    QCOMPARE(made.first()[QStringLiteral("projectPath")].toString(), project);
}

QS_REGISTER_TEST(TestSocatLines);
#include "tst_SocatLines.moc"
