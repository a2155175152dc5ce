/*
 * Checks RunLogFilters against a slow reference that splits the text with
 * RunLogLines::forEachPiece and applies the stage filter, then the failures-only filter, each to
 * the text the step before left. Every data row is filtered under each stage and failure
 * combination that is not empty, both as a QString and as its UTF-8 bytes. Where asOneStretch
 * offers a slice of the original text, that slice plus its optional line feed must equal the
 * reference. A second test pins the exact stretches for one sample and shows two texts that cannot
 * be one stretch.
 */
#include "Models/BuildOutputLines.h"
#include "Services/RunLogFilters.h"
#include "Services/RunLogLines.h"
#include "support/TestMain.h"

#include <QTest>

namespace {

// The filters as a reader of every piece applies them, one after the other, each on the text
// the one before left: what the scan that skips pieces, and the bytes left undecoded, must give.
QString filteredPieceByPiece(QStringView text, const RunLogFilters &filters)
{
    // Rebuilds the text from the pieces that keep accepts, each followed by one line feed; current
    // carries the stage from one piece to the next for the stage filter.
    const auto joined = [](QStringView whole, const auto &keep) {
        QString kept;
        std::optional<RunnerOperationStage> current;
        RunLogLines::forEachPiece(whole, [&](QStringView piece) {
            if (keep(piece, current)) {
                kept.append(piece);
                kept.append(u'\n');
            }
        });
        return kept;
    };
    QString result = text.toString();
    if (filters.stage) {
        result = joined(result,
                        [&](QStringView piece, std::optional<RunnerOperationStage> &current) {
                            // A header piece is never kept itself; it only sets the stage for the
                            // pieces after it.
                            if (const auto name = RunLogLines::stageHeaderName(piece)) {
                                current = parseRunnerOperationStage(*name);
                                return false;
                            }
                            // Lines before the first header have no current stage, so they are
                            // dropped whenever a stage is chosen.
                            return current == filters.stage;
                        });
    }
    // The failure filter runs on what the stage filter kept, so with both filters set a line must
    // be in the stage and also tell of failure.
    if (filters.failuresOnly) {
        result = joined(result, [](QStringView piece, std::optional<RunnerOperationStage> &) {
            return BuildOutputLines::tellsOfFailure(piece);
        });
    }
    return result;
}

// A failure word at every place of a line longer than the blocks the scan looks at.
QString everyPlace(QLatin1StringView word)
{
    // Each of the 40 lines is place x's, the word, then 40 - place y's: at place 0 the line opens
    // with the word, and at place 39 a single y follows it.
    QString text;
    for (int place = 0; place < 40; ++place)
        text += QString(place, u'x') + word + QString(40 - place, u'y') + u'\n';
    return text;
}

} // namespace

class TestRunLogFilters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void agreeWithAPieceByPieceReading_data();
    void agreeWithAPieceByPieceReading();
    void aStageOfLinesAsTheyStandIsOneStretch();
};

void TestRunLogFilters::agreeWithAPieceByPieceReading_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("error at every place") << everyPlace(QLatin1StringView("Error:"));
    QTest::newRow("failed at every place") << everyPlace(QLatin1StringView(" FAILED"));
    QTest::newRow("timed out at every place") << everyPlace(QLatin1StringView("timed out"));
    // These lines hold fragments and near-misses of the failure words, so the scans must agree on
    // lines that come close to matching.
    QTest::newRow("the pairs without a failure")
            << everyPlace(QLatin1StringView("fa ti r: unfailed timed ou error failing"));
    QTest::newRow("failed first, and last without a line feed")
            << QStringLiteral("failed to start\nok\nbuild failed");
    QTest::newRow("carriage returns")
            << QStringLiteral("error: a\r\nerror: b\r\r\nok\r\nerror: c\r");
    QTest::newRow("stages with carriage returns")
            << QStringLiteral("head error: x\n=== Quillstem stage: build ===\r\nerror: a\r\r\n"
                              "fine\r\n=== Quillstem stage: launch ===\nLaunch timed out\n"
                              "=== Quillstem stage: build ===\nlink failed\r");
    QTest::newRow("one stage in one stretch, the last without a line feed")
            << QStringLiteral("head\n=== Quillstem stage: build ===\nerror: a\n\nfine\n"
                              "=== Quillstem stage: launch ===\nup\nrunning");
    QTest::newRow("an unknown stage ends the stage")
            << QStringLiteral("=== Quillstem stage: build ===\nerror: a\n"
                              "=== Quillstem stage: linking ===\nerror: b\n");
    QTest::newRow("non-ASCII around the words") << QString::fromUtf8(
            "\xC3\xA9rror: x\n\xC3\xA9 failed\n\xE2\x80\x98timed out\n"
            "\xF0\x9F\x98\x80 failed\n=== Quillstem stage: build ===\n"
            "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 error: \xC3\xA9\n");
}

void TestRunLogFilters::agreeWithAPieceByPieceReading()
{
    QFETCH(QString, text);
    // The bytes are made once, so the same input is filtered in both of its forms.
    const QByteArray bytes = text.toUtf8();
    // Three stage choices (none, build, launch) times two failure settings give six combinations.
    for (const std::optional<RunnerOperationStage> stage :
         {std::optional<RunnerOperationStage>(),
          std::optional(RunnerOperationStage::build),
          std::optional(RunnerOperationStage::launch)}) {
        for (const bool failuresOnly : {false, true}) {
            const RunLogFilters filters{stage, failuresOnly};
            if (filters.isEmpty())
                continue;
            const QString expected = filteredPieceByPiece(text, filters);
            // Both overloads of apply must give exactly the reference's answer.
            QCOMPARE(filters.apply(text), expected);
            QCOMPARE(filters.apply(QByteArrayView(bytes)), expected);
            // Where the answer is one stretch of the text, it is that stretch exactly.
            if (const auto stretch = filters.asOneStretch(text)) {
                QString stretched = text.sliced(stretch->from, stretch->size);
                // addsLineFeed covers a stretch whose last line has none, since the reference ends
                // every kept line with a line feed.
                if (stretch->addsLineFeed)
                    stretched += u'\n';
                QCOMPARE(stretched, expected);
            }
        }
    }
}

void TestRunLogFilters::aStageOfLinesAsTheyStandIsOneStretch()
{
    const QString text = QStringLiteral("head\n=== Quillstem stage: build ===\nerror: a\n\nfine\n"
                                        "=== Quillstem stage: launch ===\nup\nrunning");
    // Here the build stretch starts after "head\n" (5 characters) and the 31-character header
    // line, at 36, and runs 15 characters up to the launch header.
    const auto build = RunLogFilters({RunnerOperationStage::build, false}).asOneStretch(text);
    QVERIFY(build);
    QCOMPARE(text.sliced(build->from, build->size), QStringLiteral("error: a\n\nfine\n"));
    QVERIFY(!build->addsLineFeed);
    // The launch stretch starts at 83, after the 32-character launch header, and runs 10
    // characters to the end. The text has no final line feed, so one must be added.
    const auto launch = RunLogFilters({RunnerOperationStage::launch, false}).asOneStretch(text);
    QVERIFY(launch);
    QCOMPARE(text.sliced(launch->from, launch->size), QStringLiteral("up\nrunning"));
    QVERIFY(launch->addsLineFeed);
    // Lines that lose their carriage return, or a stage in two places, are no one stretch.
    const RunLogFilters buildStage{RunnerOperationStage::build, false};
    QVERIFY(!buildStage.asOneStretch(
            QStringLiteral("=== Quillstem stage: build ===\r\na\r\nb\r\n")));
    QVERIFY(!buildStage.asOneStretch(
            QStringLiteral("=== Quillstem stage: build ===\na\n=== Quillstem stage: launch ===\n"
                           "b\n=== Quillstem stage: build ===\nc\n")));
}

QS_REGISTER_TEST(TestRunLogFilters);
#include "tst_RunLogFilters.moc"
