#include "CliArguments.h"
#include "CliUsage.h"
#include "support/TestMain.h"

#include <QDir>
#include <QTest>

// Each command's usage line against what the tool checks: written with only what the usage
// calls required, a command line is taken; without any one of those parts it is refused with a
// sentence naming what is missing and the usage line; and each optional part the usage names is
// taken as well.
class TestUsageAgreement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void usageLineIsWhatIsChecked_data();
    void usageLineIsWhatIsChecked();
};

namespace {

// One part of a usage line: a positional ("CONFIG"), an option ("--yes"), or an option with its
// value ("--name NAME").
struct Part
{
    QStringList words;
    bool required = false;
};

// A value the tool takes for a placeholder of the usage line.
QString sampleValue(const QString &placeholder)
{
    if (placeholder == QLatin1String("UUID"))
        return QStringLiteral("0A000000-0000-4000-8000-00000000000A");
    if (placeholder == QLatin1String("MILESTONE"))
        return QStringLiteral("exited");
    if (placeholder == QLatin1String("STAGE"))
        return QStringLiteral("build");
    if (placeholder == QLatin1String("N") || placeholder == QLatin1String("SECONDS"))
        return QStringLiteral("5");
    if (placeholder == QLatin1String("KEY=VALUE"))
        return QStringLiteral("KEY=value");
    return QStringLiteral("sample");
}

bool isPlaceholder(const QString &word)
{
    return !word.startsWith(QLatin1Char('-')) && word == word.toUpper()
            && word != QLatin1String("|");
}

// The parts after the command's own words, in order; those inside brackets are optional.
QList<Part> partsOf(const QString &synopsis, qsizetype commandWords)
{
    QList<Part> parts;
    int depth = 0;
    QString pendingOption;
    const QStringList words = synopsis.split(QLatin1Char(' ')).mid(commandWords);
    for (QString word : words) {
        const bool required = depth == 0 && !word.startsWith(QLatin1Char('['));
        depth += int(word.count(QLatin1Char('[')));
        const int closes = int(word.count(QLatin1Char(']')));
        word.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1String("..."));
        if (word == QLatin1String("|") || word == QLatin1String("--")
            || word == QLatin1String("LAUNCH-ARGUMENT")) {
            depth -= closes;
            continue;
        }
        if (word.startsWith(QLatin1String("--"))) {
            parts.append({{word}, required});
            pendingOption = word;
        } else if (isPlaceholder(word)) {
            if (!pendingOption.isEmpty())
                parts.last().words.append(sampleValue(word));
            else
                parts.append({{sampleValue(word)}, required});
        }
        if (!word.startsWith(QLatin1String("--")))
            pendingOption.clear();
        depth -= closes;
    }
    return parts;
}

QStringList wordsOf(const QList<Part> &parts)
{
    QStringList words;
    for (const Part &part : parts)
        words += part.words;
    return words;
}

} // namespace

void TestUsageAgreement::usageLineIsWhatIsChecked_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("synopsis");
    for (const CliUsage::Entry &entry : CliUsage::entries())
        QTest::newRow(qPrintable(entry.command)) << entry.command << entry.synopsis;
}

void TestUsageAgreement::usageLineIsWhatIsChecked()
{
    QFETCH(QString, command);
    QFETCH(QString, synopsis);
    const QStringList commandWords = command.split(QLatin1Char(' '));
    const QList<Part> parts = partsOf(synopsis, commandWords.size());
    QList<Part> required;
    for (const Part &part : parts) {
        if (part.required)
            required.append(part);
    }

    const auto parse = [&](const QStringList &words) {
        return CliArguments::parse(commandWords + words, QDir::tempPath());
    };
    const auto taken = parse(wordsOf(required));
    QVERIFY2(taken, qPrintable(taken ? QString() : taken.error().message));
    QCOMPARE(taken->action == CliInvocation::Action::help, false);

    for (qsizetype index = 0; index < required.size(); ++index) {
        QList<Part> without = required;
        without.removeAt(index);
        const auto refused = parse(wordsOf(without));
        QVERIFY2(!refused, qPrintable(required.at(index).words.join(QLatin1Char(' '))));
        QVERIFY2(refused.error().message.contains(QLatin1String(" needs ")),
                 qPrintable(refused.error().message));
        QCOMPARE(refused.error().usage, QStringLiteral("usage: quillstem ") + synopsis);
    }

    for (const Part &part : parts) {
        if (part.required || !part.words.first().startsWith(QLatin1String("--")))
            continue;
        const auto withOption = parse(wordsOf(required) + part.words);
        QVERIFY2(withOption,
                 qPrintable(part.words.join(QLatin1Char(' ')) + QStringLiteral(": ")
                            + (withOption ? QString() : withOption.error().message)));
    }
}

QS_REGISTER_TEST(TestUsageAgreement);
#include "tst_UsageAgreement.moc"
