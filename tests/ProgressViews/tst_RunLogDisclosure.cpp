/*
 * Tests RunLogDisclosure, the collapsible build-log section of the progress views. It works
 * through DisclosureUnderTest, a ProgressViewFixture that configures the model, builds the
 * disclosure at 600 by 400 and counts its reveal and open-diagnostic callbacks. Lines go in
 * through the fixture's log store. The disclosure takes store changes on a later event-loop turn,
 * so most tests call settle() to refresh at once, while the last two tests check that deferral and
 * the catch-up after being hidden. Child widgets are found by object name. The tests read the
 * summary and badge, the filter segments, the tail, the diagnostic list, the caption and the
 * buttons, and the locale is pinned to US English while they run.
 */
#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "ProgressViewFixture.h"
#include "ViewModels/Progress/RunDiagnosticListModel.h"
#include "Views/Form/DisclosureHeader.h"
#include "Views/Form/ElidedText.h"
#include "Views/Form/SymbolLabel.h"
#include "Views/Progress/RunDiagnosticList.h"
#include "Views/Progress/RunDiagnosticRowDelegate.h"
#include "Views/Progress/RunLogDisclosure.h"
#include "Views/Progress/RunLogFilterSegment.h"
#include "Views/Progress/RunLogSummaryView.h"
#include "Views/Progress/RunLogTail.h"
#include "Views/Progress/RunProgressColors.h"
#include "Views/Progress/RunTextField.h"
#include "WidgetKit/KitStyle.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace ProgressModelTest;

namespace {

struct DisclosureUnderTest : ProgressViewFixture
{
    // Incremented each time the disclosure's reveal action is called.
    int reveals = 0;
    // Each diagnostic the disclosure asks to open is appended here, in order.
    QList<BuildDiagnostic> opened;
    std::unique_ptr<RunLogDisclosure> disclosure;

    // By default, warnings are shown and the log is expanded. Both are set on the model before the
    // disclosure exists, so it starts in that state.
    explicit DisclosureUnderTest(bool showsWarnings = true, bool expanded = true)
    {
        model.configure(configuration());
        model.setLogExpanded(expanded);
        disclosure = std::make_unique<RunLogDisclosure>(
                &model,
                &log,
                showsWarnings,
                [this] { ++reveals; },
                [this](const BuildDiagnostic &diagnostic) { opened.append(diagnostic); });
        disclosure->resize(600, 400);
        disclosure->show();
    }

    // Finds a child of the given type by object name, returning null if none matches. The tests
    // use the result directly.
    template<typename Widget>
    Widget *part(const char *name) const
    {
        return disclosure->findChild<Widget *>(QString::fromLatin1(name));
    }

    // What the store's changes did, brought in now rather than on the next turn.
    void settle() { disclosure->refresh(); }

    // Returns the text of each visible segment in allRunLogFilters order, skipping hidden ones.
    QStringList shownSegments() const
    {
        QStringList shown;
        for (RunLogFilter filter : allRunLogFilters()) {
            if (disclosure->segment(filter)->isVisible())
                shown.append(disclosure->segment(filter)->text());
        }
        return shown;
    }
};

QStringList numbered(int count)
{
    QStringList lines;
    for (int line = 1; line <= count; ++line)
        lines.append(QStringLiteral("line %1").arg(line));
    return lines;
}

} // namespace

class TestRunLogDisclosure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    void headerAndFilterBar_data();
    void headerAndFilterBar();
    void emptyLogWaitsForOutput();
    void tailShowsTheLast200Lines_data();
    void tailShowsTheLast200Lines();
    void choosingErrorsWithoutAnyShowsTheEmptyList();
    void switchingWarningsOffReturnsToAll();
    void warningsFilterHeldWhileHiddenShowsTheTail();
    void longMessagesBreakBetweenWords_data();
    void longMessagesBreakBetweenWords();
    void caption_data();
    void caption();
    void headerTogglesTheModel();
    void doubleClickOpensEvenWithoutAFile();
    void newOutputBringsTheTailBackToTheEnd();
    void copyTakesTheWholeLog();
    void revealCallsItsAction();
    void storeChangesArriveOncePerTurn();
    void aHiddenDisclosureCatchesUpWhenShown();
};

void TestRunLogDisclosure::headerAndFilterBar_data()
{
    // Each row has the input lines and whether warnings are shown. It expects the summary text,
    // the badge tint (an invalid colour means no badge) and the visible segment texts (empty means
    // the filter bar is hidden).
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("showsWarnings");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QColor>("badgeTint");
    QTest::addColumn<QStringList>("segments");
    const QString warning = ProgressViewFixture::warningLine();
    const QString otherWarning = ProgressViewFixture::warningLine(QStringLiteral("other"));
    const QString error = ProgressViewFixture::errorLine();
    QTest::newRow("one line, warnings shown")
            << QStringList{u"Compiling"_qs} << true << QStringLiteral("1 lines · no warnings")
            << QColor() << QStringList{};
    QTest::newRow("one line, warnings hidden")
            << QStringList{u"Compiling"_qs} << false << QStringLiteral("1 lines") << QColor()
            << QStringList{};
    // For example, two warnings and one plain line with warnings shown give "2 warnings · 3
    // lines", a yellow badge and all three segments.
    QTest::newRow("two warnings shown")
            << QStringList{warning, otherWarning, u"done"_qs} << true
            << QStringLiteral("2 warnings · 3 lines") << Palette::systemYellow()
            << QStringList{u"All"_qs, u"Warnings"_qs, u"Errors"_qs};
    QTest::newRow("only warnings, hidden")
            << QStringList{warning, otherWarning} << false << QStringLiteral("2 lines") << QColor()
            << QStringList{};
    // When errors are present, the summary counts only the errors. Hiding warnings then drops just
    // the Warnings segment.
    QTest::newRow("errors and warnings count only the errors")
            << QStringList{warning, error} << true << QStringLiteral("1 error · 2 lines")
            << Palette::systemRed() << QStringList{u"All"_qs, u"Warnings"_qs, u"Errors"_qs};
    QTest::newRow("errors with warnings hidden")
            << QStringList{warning, error} << false << QStringLiteral("1 error · 2 lines")
            << Palette::systemRed() << QStringList{u"All"_qs, u"Errors"_qs};
}

void TestRunLogDisclosure::headerAndFilterBar()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, showsWarnings);
    QFETCH(QString, summary);
    QFETCH(QColor, badgeTint);
    QFETCH(QStringList, segments);
    DisclosureUnderTest test(showsWarnings);
    test.appendLines(lines);
    test.settle();
    auto *header = test.part<RunLogSummaryView>("buildLogSummary");
    QCOMPARE(header->summaryText(), summary);
    // The badge is shown exactly when the row expects a tint.
    QCOMPARE(header->badge()->isVisible(), badgeTint.isValid());
    if (badgeTint.isValid()) {
        // The count in its hue, deepened to read where it is drawn, and so on the panel.
        const QColor panel = RunProgressColors::background().resolved(header->palette());
        QCOMPARE(header->badge()->color(),
                 Palette::legible(badgeTint, KitStyle::surface(header->badge())));
        // At least 4.5 to 1 contrast against the panel.
        QVERIFY(Palette::contrastRatio(header->badge()->color(), panel) >= 4.5);
        // The hue must match, so the legible colour is still recognisably the tint.
        QCOMPARE(header->badge()->color().hue(), badgeTint.hue());
    }
    QCOMPARE(test.part<QWidget>("logFilterBar")->isVisible(), !segments.isEmpty());
    if (!segments.isEmpty())
        QCOMPARE(test.shownSegments(), segments);
    // The accessible name is "Build Log, " followed by the summary text.
    QCOMPARE(test.part<DisclosureHeader>("buildLogHeader")->accessibleName(),
             QStringLiteral("Build Log, ") + summary);
    QCOMPARE(test.part<DisclosureHeader>("buildLogHeader")->height(), 36);
}

void TestRunLogDisclosure::emptyLogWaitsForOutput()
{
    DisclosureUnderTest test;
    // Before any output, the tail shows a waiting message, Copy is disabled, and the summary reads
    // zero lines.
    QCOMPARE(test.part<RunLogTail>("logTail")->shownText(), QStringLiteral("Waiting for output…"));
    QVERIFY(!test.part<QPushButton>("copyLogButton")->isEnabled());
    QCOMPARE(test.part<RunLogSummaryView>("buildLogSummary")->summaryText(),
             QStringLiteral("0 lines · no warnings"));
    // The tail has a fixed height of 150.
    QCOMPARE(test.part<RunLogTail>("logTail")->height(), 150);
}

void TestRunLogDisclosure::tailShowsTheLast200Lines_data()
{
    QTest::addColumn<bool>("finalLineFeed");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("250 lines") << false << QStringLiteral("line 51") << QStringLiteral("line 250");
    QTest::newRow("250 lines and a final line feed")
            << true << QStringLiteral("line 52") << QString();
}

void TestRunLogDisclosure::tailShowsTheLast200Lines()
{
    QFETCH(bool, finalLineFeed);
    QFETCH(QString, first);
    QFETCH(QString, last);
    DisclosureUnderTest test;
    // Text is appended to the store directly, so the trailing line feed stays in it.
    test.logStore.append(numbered(250).join(QLatin1Char('\n'))
                         + (finalLineFeed ? u"\n"_qs : QString()));
    test.settle();
    const QStringList shown = test.part<RunLogTail>("logTail")->shownText().split(u'\n');
    QCOMPARE(shown.size(), 200);
    QCOMPARE(shown.first(), first);
    QCOMPARE(shown.last(), last);
}

void TestRunLogDisclosure::choosingErrorsWithoutAnyShowsTheEmptyList()
{
    DisclosureUnderTest test;
    // Only warnings go in, so choosing Errors has nothing to list.
    test.appendLines(
            {ProgressViewFixture::warningLine(), ProgressViewFixture::warningLine(u"two"_qs)});
    test.settle();
    // The click goes through the segment widget, so this checks that the segment updates the
    // model's filter.
    QTest::mouseClick(test.disclosure->segment(RunLogFilter::errors), Qt::LeftButton);
    QCOMPARE(test.model.logFilter(), RunLogFilter::errors);
    auto *list = test.part<RunDiagnosticList>("diagnosticList");
    QVERIFY(list->isVisible());
    QVERIFY(!test.part<RunLogTail>("logTail")->isVisible());
    QVERIFY(list->isShowingEmptyText());
    QCOMPARE(list->emptyText()->text(), QStringLiteral("No errors were reported."));
    QCOMPARE(test.part<ElidedText>("buildLogCaption")->text(),
             QStringLiteral("Double-click an error to open it in Xcode."));
    QVERIFY(test.disclosure->segment(RunLogFilter::errors)->isSelected());
    QVERIFY(!test.disclosure->segment(RunLogFilter::all)->isSelected());

    // Switching to Warnings lists both warnings. Row 1 holds the second warning's message, and
    // locations show only the file name with line and column.
    QTest::mouseClick(test.disclosure->segment(RunLogFilter::warnings), Qt::LeftButton);
    QVERIFY(!list->isShowingEmptyText());
    QCOMPARE(list->model()->rowCount(), 2);
    QCOMPARE(list->model()
                     ->data(list->model()->index(1), RunDiagnosticListModel::MessageRole)
                     .toString(),
             QStringLiteral("two"));
    QCOMPARE(list->model()
                     ->data(list->model()->index(0), RunDiagnosticListModel::LocationRole)
                     .toString(),
             QStringLiteral("Model.swift:3:9"));
}

void TestRunLogDisclosure::switchingWarningsOffReturnsToAll()
{
    DisclosureUnderTest test;
    test.appendLines({ProgressViewFixture::warningLine()});
    test.settle();
    test.model.setLogFilter(RunLogFilter::warnings);
    QVERIFY(test.part<RunDiagnosticList>("diagnosticList")->isVisible());
    // Hiding warnings while the Warnings filter is chosen sets the model's filter back to all.
    test.disclosure->setShowsWarnings(false);
    QCOMPARE(test.model.logFilter(), RunLogFilter::all);
    QVERIFY(test.part<RunLogTail>("logTail")->isVisible());
    QVERIFY(!test.part<QWidget>("logFilterBar")->isVisible());
}

void TestRunLogDisclosure::warningsFilterHeldWhileHiddenShowsTheTail()
{
    DisclosureUnderTest test(false);
    test.appendLines({ProgressViewFixture::errorLine()});
    // Here the model keeps the warnings filter, because the disclosure was built with warnings
    // hidden and the filter was set afterwards. The effective filter is still all, and no visible
    // segment may appear selected.
    test.model.setLogFilter(RunLogFilter::warnings);
    QCOMPARE(test.disclosure->effectiveFilter(), RunLogFilter::all);
    QVERIFY(test.part<RunLogTail>("logTail")->isVisible());
    for (RunLogFilter filter : allRunLogFilters())
        QVERIFY2(!test.disclosure->segment(filter)->isSelected()
                         || !test.disclosure->segment(filter)->isVisible(),
                 qPrintable(toRawValue(filter)));
    QCOMPARE(test.shownSegments(), (QStringList{u"All"_qs, u"Errors"_qs}));
}

void TestRunLogDisclosure::longMessagesBreakBetweenWords_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("breaksAWord");
    QTest::newRow("a sentence in a narrow row")
            << u"cannot convert value of type 'Int' to expected argument type 'String' in this "
               u"message"_qs
            << 160 << false;
    QTest::newRow("a sentence in a wide row")
            << u"value of type 'Store' has no member 'refreshAll'"_qs << 200 << false;
    // At 120 wide, the path cannot fit on one line, so it must be broken inside a word.
    QTest::newRow("a path longer than the row breaks where it must")
            << u"missing /Users/dev/SampleApp/Sources/Features/Profile/ProfileViewModel.swift"_qs
            << 120 << true;
}

void TestRunLogDisclosure::longMessagesBreakBetweenWords()
{
    QFETCH(QString, message);
    QFETCH(int, width);
    QFETCH(bool, breaksAWord);
    // Splits the message into lines that fit the width. Joining them with nothing between must
    // rebuild the message, so spaces stay at the line ends or starts.
    const QStringList lines = RunDiagnosticRowDelegate::messageLines(message, width);
    QVERIFY(lines.size() > 1);
    QCOMPARE(lines.join(QString()), message);
    bool brokeAWord = false;
    // A break counts as mid-word when neither the line before it ends with a space nor the line
    // after it starts with one.
    for (int index = 0; index + 1 < lines.size(); ++index) {
        const QString &line = lines.at(index);
        const QString &next = lines.at(index + 1);
        if (!line.endsWith(u' ') && !next.startsWith(u' '))
            brokeAWord = true;
    }
    QCOMPARE(brokeAWord, breaksAWord);
}

void TestRunLogDisclosure::caption_data()
{
    QTest::addColumn<QList<RunnerActivity>>("activities");
    QTest::addColumn<QString>("expected");
    const QString following = QStringLiteral("Following the tail of the log.");
    const QString end = QStringLiteral("Showing the end of the log.");
    // While the run is preparing, building, stopping or idle, the caption says the tail is
    // followed. Running and failed say the end is shown.
    QTest::newRow("preparing") << QList<RunnerActivity>{} << following;
    QTest::newRow("building") << QList<RunnerActivity>{RunnerActivity::building()} << following;
    QTest::newRow("stopping") << QList<RunnerActivity>{RunnerActivity::stopping()} << following;
    QTest::newRow("idle") << QList<RunnerActivity>{RunnerActivity::idle()} << following;
    QTest::newRow("running") << QList<RunnerActivity>{RunnerActivity::running()} << end;
    QTest::newRow("failed") << QList<RunnerActivity>{RunnerActivity::failed(u"x"_qs)} << end;
}

void TestRunLogDisclosure::caption()
{
    QFETCH(QList<RunnerActivity>, activities);
    QFETCH(QString, expected);
    DisclosureUnderTest test;
    test.run(activities);
    QCOMPARE(test.part<ElidedText>("buildLogCaption")->text(), expected);
}

void TestRunLogDisclosure::headerTogglesTheModel()
{
    // Warnings are shown and the log starts collapsed, so the section is hidden at first.
    DisclosureUnderTest test(true, false);
    auto *header = test.part<DisclosureHeader>("buildLogHeader");
    QVERIFY(!test.part<QWidget>("buildLogSection")->isVisible());
    QCOMPARE(header->accessibleDescription(), QStringLiteral("Expands the build log"));
    // The click lands at (300, 18), the middle of the 600-wide, 36-high header.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(300, 18));
    QVERIFY(test.model.isLogExpanded());
    QVERIFY(test.part<QWidget>("buildLogSection")->isVisible());
    QCOMPARE(header->accessibleDescription(), QStringLiteral("Collapses the build log"));
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(300, 18));
    QVERIFY(!test.model.isLogExpanded());
}

void TestRunLogDisclosure::doubleClickOpensEvenWithoutAFile()
{
    DisclosureUnderTest test;
    // The first error names no file, so it is the one clicked below.
    test.appendLines({u"error: no such module 'Missing'"_qs, ProgressViewFixture::errorLine()});
    test.settle();
    test.model.setLogFilter(RunLogFilter::errors);
    QListView *rows = test.part<QListView>("diagnosticRows");
    // QTRY waits until the first row has been laid out and has a valid rectangle.
    QTRY_VERIFY(rows->visualRect(rows->model()->index(0, 0)).isValid());
    const QPoint first = rows->visualRect(rows->model()->index(0, 0)).center();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, first);
    // A single click opens nothing; only a double click calls the open action.
    QCOMPARE(test.opened.size(), 0);
    QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(test.opened.size(), 1);
    // The opened diagnostic carries the message without its "error: " prefix, and has no file
    // path.
    QCOMPARE(test.opened.first().message, QStringLiteral("no such module 'Missing'"));
    QVERIFY(!test.opened.first().filePath);
    QCOMPARE(rows->model()
                     ->data(rows->model()->index(0, 0), Qt::AccessibleDescriptionRole)
                     .toString(),
             QStringLiteral("Opens this error in Xcode"));
}

void TestRunLogDisclosure::newOutputBringsTheTailBackToTheEnd()
{
    DisclosureUnderTest test;
    test.appendLines(numbered(120));
    test.settle();
    RunLogTail *tail = test.part<RunLogTail>("logTail");
    QScrollBar *bar = tail->textView()->verticalScrollBar();
    // 120 lines are more than the tail can show, so the scroll bar gets a range. After settle the
    // view starts at the end.
    QTRY_VERIFY(bar->maximum() > 0);
    QVERIFY(tail->isAtEnd());
    bar->setValue(0);
    QVERIFY(!tail->isAtEnd());
    test.appendLines({u"new output"_qs});
    // New output scrolls the tail back to the end, even after the user scrolled away from it.
    QTRY_VERIFY(tail->isAtEnd());
    // The tail text ends with a line feed after the last line.
    QVERIFY(tail->shownText().endsWith(QStringLiteral("new output\n")));
}

void TestRunLogDisclosure::copyTakesTheWholeLog()
{
    DisclosureUnderTest test;
    test.appendLines(numbered(300));
    test.settle();
    QVERIFY(test.part<QPushButton>("copyLogButton")->isEnabled());
    test.part<QPushButton>("copyLogButton")->click();
    const QMimeData *copied = QApplication::clipboard()->mimeData();
    // Copy takes the store's whole text, all 300 lines, not just the 200 lines in the tail, and
    // puts it on the clipboard as plain text only.
    QCOMPARE(copied->text(), test.logStore.text());
    QCOMPARE(copied->formats(), QStringList{u"text/plain"_qs});
}

void TestRunLogDisclosure::revealCallsItsAction()
{
    DisclosureUnderTest test;
    test.part<QPushButton>("revealLogButton")->click();
    QCOMPARE(test.reveals, 1);
    QCOMPARE(test.part<QPushButton>("revealLogButton")->text(), QStringLiteral("Show in Folder"));
}

void TestRunLogDisclosure::storeChangesArriveOncePerTurn()
{
    DisclosureUnderTest test;
    test.appendLines(numbered(3));
    // Nothing yet: the pieces are taken up together on the next turn of the event loop.
    QCOMPARE(test.part<RunLogTail>("logTail")->shownText(), QStringLiteral("Waiting for output…"));
    // QTRY lets the event loop run, and the summary and tail then show the three lines.
    QTRY_COMPARE(test.part<RunLogSummaryView>("buildLogSummary")->summaryText(),
                 QStringLiteral("3 lines · no warnings"));
    QVERIFY(test.part<RunLogTail>("logTail")->shownText().startsWith(QStringLiteral("line 1")));
}

void TestRunLogDisclosure::aHiddenDisclosureCatchesUpWhenShown()
{
    DisclosureUnderTest test;
    // The disclosure is hidden before the lines are appended.
    test.disclosure->hide();
    test.appendLines(numbered(4));
    // Events are processed while hidden, yet the tail still shows no output, so a hidden
    // disclosure does not take up store changes.
    QCoreApplication::processEvents();
    QCOMPARE(test.part<RunLogTail>("logTail")->shownText(), QStringLiteral("Waiting for output…"));
    test.disclosure->show();
    // These checks run straight after show(), without QTRY, so showing must bring the summary and
    // tail up to date at once.
    QCOMPARE(test.part<RunLogSummaryView>("buildLogSummary")->summaryText(),
             QStringLiteral("4 lines · no warnings"));
    QVERIFY(test.part<RunLogTail>("logTail")->shownText().endsWith(QStringLiteral("line 4\n")));
}

QS_REGISTER_TEST(TestRunLogDisclosure);
#include "tst_RunLogDisclosure.moc"
