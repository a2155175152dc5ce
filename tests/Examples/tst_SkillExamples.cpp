/*
 * Reads the skill's two Markdown files into examples and starts the application once for all of
 * them. Each example becomes one data row, in reading order. A row fills the example's
 * placeholders from answers that earlier rows stored in `m_answers`, sends it on the socket or
 * runs it through bash, and requires every printed line to be a JSON object with "ok" true. Rows
 * therefore depend on running in order, since a later placeholder may need an earlier answer.
 */
#include "RunningApplication.h"
#include "SkillExample.h"
#include "support/ProcessGuard.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include <expected>
#include <optional>

// Every request the agent skill shows an agent, sent as the skill says to send it (its python
// and socat senders included) to the application running on a stand-in system root, in the order
// the skill shows them. Each must succeed: an example that fails here fails an agent that
// follows the skill literally.
class TestSkillExamples : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void examplesSucceed_data();
    void examplesSucceed();

private:
    // The example's text with each "<placeholder>" replaced; an error names what is unknown.
    std::expected<QString, QString> filled(const QString &text) const;

    ProcessGuard m_guard;
    RunningApplication m_application;
    SkillExamples m_skill;
    QList<QJsonObject> m_answers; // newest first
};

namespace {

// The value of `key` in the first place a depth-first walk meets it.
std::optional<QJsonValue> find(const QJsonValue &value, const QString &key)
{
    // An object's own key is found before any key inside its children, and arrays are searched in
    // element order.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.contains(key))
            return object.value(key);
        for (const QJsonValue &child : object) {
            if (auto found = find(child, key))
                return found;
        }
    } else if (value.isArray()) {
        for (const QJsonValue &child : value.toArray()) {
            if (auto found = find(child, key))
                return found;
        }
    }
    return std::nullopt;
}

QString text(const QJsonValue &value)
{
    // A number is written as a whole number; any other non-string type gives toString's empty
    // text.
    if (value.isDouble())
        return QString::number(value.toInteger());
    return value.toString();
}

} // namespace

void TestSkillExamples::initTestCase()
{
    m_guard.arm();
    const QString missing = RunningApplication::missingTools(
            {QStringLiteral("bash"), QStringLiteral("python3"), QStringLiteral("socat")});
    QVERIFY2(missing.isEmpty(), qPrintable(missing));

    const QDir skill(QStringLiteral(QUILLSTEM_REPOSITORY_DIR "/resources/quillstem-cli"));
    // SKILL.md is read first, so its examples run first and their answers can fill placeholders in
    // commands.md.
    for (const QString &name :
         {QStringLiteral("SKILL.md"), QStringLiteral("references/commands.md")}) {
        QFile file(skill.filePath(name));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        m_skill.read(name, QString::fromUtf8(file.readAll()));
    }
    // Call examples cannot run without the sender, so this is checked before the application
    // starts.
    QVERIFY2(!m_skill.sender.isEmpty(), "the skill defines no qs() sender");
    const auto started = m_application.start();
    QVERIFY2(started, failureText(started).constData());
}

void TestSkillExamples::cleanupTestCase()
{
    const auto quit = m_application.quit();
    QVERIFY2(quit, failureText(quit).constData());
    const QString leak = m_guard.verify();
    QVERIFY2(leak.isEmpty(), qPrintable(leak));
}

std::expected<QString, QString> TestSkillExamples::filled(const QString &example) const
{
    // A placeholder is text inside angle brackets with no nested bracket or line feed, as in
    // "<configuration.id>".
    static const QRegularExpression placeholder(QStringLiteral("<([^<>\\n]+)>"));
    QString result;
    qsizetype copied = 0;
    auto match = placeholder.globalMatch(example);
    while (match.hasNext()) {
        const QRegularExpressionMatch next = match.next();
        const QString name = next.captured(1);
        QString value;
        if (name == QLatin1String("new UUID")) {
            value = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        } else if (name == QLatin1String("absolute project path")) {
            value = m_application.root().sampleProjectPath();
        } else {
            // "configuration.id": the key "id" inside the first "configuration" met.
            const QStringList path = name.split(QLatin1Char('.'));
            std::optional<QJsonValue> found;
            // The newest answer is tried first, and each key is looked up inside the value the
            // previous key found. For "configuration.id", that is the first "id" under the first
            // "configuration"; if a key is missing, the next older answer is tried.
            for (const QJsonObject &answer : m_answers) {
                found = answer;
                for (const QString &key : path) {
                    if (!(found = find(*found, key)))
                        break;
                }
                if (found)
                    break;
            }
            if (!found)
                return std::unexpected(QStringLiteral("no earlier answer holds <%1>").arg(name));
            value = text(*found);
        }
        result += example.mid(copied, next.capturedStart() - copied) + value;
        copied = next.capturedEnd();
    }
    return result + example.mid(copied);
}

void TestSkillExamples::examplesSucceed_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("example");
    for (const SkillExample &example : std::as_const(m_skill.examples)) {
        // The row name is file, line and the first 60 characters of the example's first line, so a
        // failure points at its place in the Markdown.
        const QString tag = QStringLiteral("%1:%2 %3")
                                    .arg(example.file)
                                    .arg(example.line)
                                    .arg(example.text.section(QLatin1Char('\n'), 0, 0).left(60));
        QTest::newRow(qPrintable(tag)) << int(example.kind) << example.text;
    }
}

void TestSkillExamples::examplesSucceed()
{
    QFETCH(int, kind);
    QFETCH(QString, example);
    const auto request = filled(example);
    QVERIFY2(request, failureText(request).constData());

    QByteArray output;
    if (SkillExample::Kind(kind) == SkillExample::Kind::request) {
        // The request is parsed and written out again in compact form, so a request spread over
        // lines reaches the socket as one line.
        const auto parsed = QJsonDocument::fromJson(request->toUtf8());
        QVERIFY2(parsed.isObject(), "the request is not one JSON object");
        const auto reply = m_application.send(parsed.toJson(QJsonDocument::Compact) + '\n');
        QVERIFY2(reply, "no answer");
        output = *reply;
    } else {
        // With strict mode, any failing command fails the whole script; call examples get the
        // sender defined first.
        const QString script = QStringLiteral("set -euo pipefail\n")
                + (SkillExample::Kind(kind) == SkillExample::Kind::call
                           ? m_skill.sender + QLatin1Char('\n') + *request
                           : *request);
        const auto printed = m_application.runShell(script);
        QVERIFY2(printed, failureText(printed).constData());
        output = *printed;
    }

    int answers = 0;
    // Every non-empty line must be a successful answer. Prepending keeps `m_answers` newest first
    // for `filled`.
    for (const QByteArray &line : output.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument answer = QJsonDocument::fromJson(line);
        QVERIFY2(answer.isObject(), line.constData());
        QVERIFY2(answer.object().value(QStringLiteral("ok")).toBool(), line.constData());
        m_answers.prepend(answer.object());
        ++answers;
    }
    // Output with only blank lines would otherwise pass, so at least one answer is required.
    QVERIFY2(answers > 0, "no answer printed");
}

QS_REGISTER_TEST(TestSkillExamples);
#include "tst_SkillExamples.moc"
