/*
 * Drives a RunProgressView built over the fixture's model and log, and checks through named child
 * widgets how its buttons, status glyph, title, detail, stage dots, progress bar, timeline and
 * elapsed time follow the model. Each test makes a fresh ViewUnderTest, configures the model,
 * feeds activities with run() and shows the view before any visibility check, since isVisible() is
 * false for every child of a hidden window. The stop, retry and close actions only count their
 * calls, so a test can prove that a click or key reached exactly one action. A US English locale
 * is set for the whole case and the C locale is restored afterwards.
 */
#include "Look/Palette.h"
#include "ProgressViewFixture.h"
#include "Views/Form/DisclosureHeader.h"
#include "Views/Form/ElidedText.h"
#include "Views/Progress/RunFailureDetails.h"
#include "Views/Progress/RunProgressHairline.h"
#include "Views/Progress/RunProgressHeader.h"
#include "Views/Progress/RunProgressStatusGlyph.h"
#include "Views/Progress/RunProgressTimeline.h"
#include "Views/Progress/RunProgressView.h"
#include "Views/Progress/RunStageDot.h"
#include "Views/Progress/RunStageStrip.h"
#include "Views/Progress/RunTextField.h"
#include "WidgetKit/TextBlock.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QPushButton>
#include <QTest>

#include <memory>

using namespace ProgressModelTest;

namespace {

using Glyph = RunProgressStatusGlyph::Glyph;

// Adds a RunProgressView and action counters to ProgressViewFixture; the base's model and log
// exist before the constructor body runs, so the view can take their addresses.
struct ViewUnderTest : ProgressViewFixture
{
    // Each counter rises once per call of the matching action, so tests compare exact call counts.
    int stops = 0;
    int retries = 0;
    int closes = 0;
    // Declared in the derived part, so it is destroyed before the base model and log it points to.
    std::unique_ptr<RunProgressView> view;

    ViewUnderTest()
    {
        RunProgressActions actions;
        // The actions capture this, and each test keeps its ViewUnderTest as a local that is never
        // copied, so the counters they raise are the ones the test reads.
        actions.stop = [this] {
            ++stops;
        };
        actions.retry = [this] {
            ++retries;
        };
        actions.close = [this] {
            ++closes;
        };
        view = std::make_unique<RunProgressView>(&model, &log, actions);
    }

    // Finds a child of the given type by object name anywhere below the view; a wrong name or type
    // gives null.
    template<typename Widget>
    Widget *part(const char *name) const
    {
        return view->findChild<Widget *>(QString::fromLatin1(name));
    }
};

// One failed activity reused by several tests as the usual build failure.
const RunnerActivity buildFailure
        = RunnerActivity::failed(QStringLiteral("Build failed with 1 error"));

} // namespace

class TestRunProgressView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Fixes the locale for every test so that formatted texts compare the same everywhere;
    // cleanupTestCase sets it back to C.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    void followsTheActivity_data();
    void followsTheActivity();
    void buttonsReachTheirActions();
    void returnMeansTryAgainOnlyAfterAFailure();
    void fullErrorOnlyWithAFullText_data();
    void fullErrorOnlyWithAFullText();
    void fullErrorOpensThroughTheModel();
    void stageDotsSayWhereEachStageStands();
    void barFollowsTheFraction_data();
    void barFollowsTheFraction();
    void timelineRunsOnlyWhileVisible();
    void elapsedTimeCountsUntilTheRunEnds();
    void warningsPreferenceUpdatesTheDetailAtOnce();
    void longFailureLineWrapsToFiveLines();
};

// Each row lists the activities fed after the log gets two warnings and one error. With configure
// false the model stays unconfigured, which gives the idle title and the Run Configuration detail;
// configured with no activities is the preparing state. stopText and stopEnabled are only checked
// when the failed buttons are hidden, so the failed row's empty stopText is never compared.
void TestRunProgressView::followsTheActivity_data()
{
    QTest::addColumn<bool>("configure");
    QTest::addColumn<QList<RunnerActivity>>("activities");
    QTest::addColumn<QString>("stopText");
    QTest::addColumn<bool>("stopEnabled");
    QTest::addColumn<bool>("failedButtons");
    QTest::addColumn<Glyph>("glyph");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("detailWraps");
    const QString summary = QStringLiteral("Sample Debug · iPhone 16 · Debug");
    QTest::newRow("idle before the first update")
            << false << QList<RunnerActivity>{} << QStringLiteral("Stop") << true << false
            << Glyph::spinner << QStringLiteral("Waiting to start")
            << QStringLiteral("Run Configuration") << false;
    QTest::newRow("preparing") << true << QList<RunnerActivity>{} << QStringLiteral("Stop") << true
                               << false << Glyph::spinner << QStringLiteral("Preparing SampleApp")
                               << summary << false;
    QTest::newRow("building") << true << QList<RunnerActivity>{RunnerActivity::building()}
                              << QStringLiteral("Stop") << true << false << Glyph::spinner
                              << QStringLiteral("Building SampleApp") << summary << false;
    // Stopping after building relabels Stop and disables it while the spinner stays.
    QTest::newRow("stopping") << true
                              << QList<RunnerActivity>{RunnerActivity::building(),
                                                       RunnerActivity::stopping()}
                              << QStringLiteral("Stopping…") << false << false << Glyph::spinner
                              << QStringLiteral("Stopping") << summary << false;
    // Running swaps the spinner for a checkmark, and the detail counts the two appended warnings.
    QTest::newRow("running") << true
                             << QList<RunnerActivity>{RunnerActivity::building(),
                                                      RunnerActivity::running()}
                             << QStringLiteral("Stop") << true << false << Glyph::checkmark
                             << QStringLiteral("Running on iPhone 16")
                             << QStringLiteral("2 warnings") << false;
    // A failure hides Stop, shows Close and Try Again, and moves the detail into the wrapping
    // field.
    QTest::newRow("failed") << true
                            << QList<RunnerActivity>{RunnerActivity::building(), buildFailure}
                            << QString() << true << true << Glyph::cross
                            << QStringLiteral("Build failed")
                            << QStringLiteral("1 error in SampleApp · nothing was launched")
                            << true;
}

void TestRunProgressView::followsTheActivity()
{
    QFETCH(bool, configure);
    QFETCH(QList<RunnerActivity>, activities);
    QFETCH(QString, stopText);
    QFETCH(bool, stopEnabled);
    QFETCH(bool, failedButtons);
    QFETCH(Glyph, glyph);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(bool, detailWraps);
    ViewUnderTest test;
    test.appendLines({ViewUnderTest::warningLine(),
                      ViewUnderTest::warningLine(QStringLiteral("other")),
                      ViewUnderTest::errorLine()});
    if (configure)
        test.model.configure(configuration());
    test.run(activities);
    // Shown last, so that the visibility checks below reflect the state the run left.
    test.view->show();

    auto *stop = test.part<QPushButton>("stopButton");
    // Stop and the failed pair of buttons are never visible together.
    QCOMPARE(stop->isVisible(), !failedButtons);
    if (!failedButtons) {
        QCOMPARE(stop->text(), stopText);
        QCOMPARE(stop->isEnabled(), stopEnabled);
    }
    QCOMPARE(test.part<QPushButton>("closeButton")->isVisible(), failedButtons);
    QCOMPARE(test.part<QPushButton>("tryAgainButton")->isVisible(), failedButtons);
    QCOMPARE(test.part<RunProgressStatusGlyph>("statusGlyph")->glyph(), glyph);
    // The spinner widget is visible exactly while the glyph is the spinner.
    QCOMPARE(test.part<QWidget>("runProgressSpinner")->isVisible(), glyph == Glyph::spinner);
    QCOMPARE(test.part<ElidedText>("runTitle")->text(), title);
    auto *header = test.part<RunProgressHeader>("runHeader");
    QCOMPARE(header->detailText(), detail);
    QCOMPARE(header->isDetailWrapping(), detailWraps);
    // The wrapping detail and the one-line detail are separate widgets; the one the row expects
    // must be visible.
    QCOMPARE(test.part<QWidget>(detailWraps ? "runFailureDetail" : "runDetail")->isVisible(), true);
    // Every row expects a width of 600, so long titles or wrapped details must not widen the view.
    QCOMPARE(test.view->width(), 600);
}

// Stop is clicked while preparing; then a failure swaps in Close and Try Again, and the stops
// count staying at 1 shows those two clicks did not reach stop.
void TestRunProgressView::buttonsReachTheirActions()
{
    ViewUnderTest test;
    test.model.configure(configuration());
    test.view->show();
    test.part<QPushButton>("stopButton")->click();
    QCOMPARE(test.stops, 1);
    test.run({buildFailure});
    test.part<QPushButton>("closeButton")->click();
    test.part<QPushButton>("tryAgainButton")->click();
    QCOMPARE(test.closes, 1);
    QCOMPARE(test.retries, 1);
    QCOMPARE(test.stops, 1);
}

// Return before any failure does nothing; after a failure, even one with an empty message, both
// Return and Enter retry, for a count of 2, and neither stops.
void TestRunProgressView::returnMeansTryAgainOnlyAfterAFailure()
{
    ViewUnderTest test;
    test.model.configure(configuration());
    test.view->show();
    QTest::keyClick(test.view.get(), Qt::Key_Return);
    QCOMPARE(test.retries, 0);
    test.run({RunnerActivity::failed(QString())});
    QTest::keyClick(test.view.get(), Qt::Key_Return);
    QTest::keyClick(test.view.get(), Qt::Key_Enter);
    QCOMPARE(test.retries, 2);
    QCOMPARE(test.stops, 0);
}

// The details box shows only for a failure whose full text is non-empty; an empty full text, or
// running with a text, keeps it hidden.
void TestRunProgressView::fullErrorOnlyWithAFullText_data()
{
    QTest::addColumn<RunnerActivity>("activity");
    QTest::addColumn<std::optional<QString>>("fullText");
    QTest::addColumn<bool>("shown");
    QTest::newRow("a failure with its full text")
            << buildFailure << std::optional<QString>(u"ld: symbol(s) not found"_qs) << true;
    QTest::newRow("a failure with an empty text")
            << RunnerActivity::failed(QString()) << std::optional<QString>(QString()) << false;
    QTest::newRow("running") << RunnerActivity::running() << std::optional<QString>(u"text"_qs)
                             << false;
}

void TestRunProgressView::fullErrorOnlyWithAFullText()
{
    QFETCH(RunnerActivity, activity);
    QFETCH(std::optional<QString>, fullText);
    QFETCH(bool, shown);
    ViewUnderTest test;
    test.model.configure(configuration());
    test.view->show();
    // The second argument to run() is the full error text handed to the model.
    test.run({activity}, fullText);
    QCOMPARE(test.part<RunFailureDetails>("failureDetails")->isVisible(), shown);
}

// Clicking the disclosure header expands through the model: the model's expanded flag is checked
// before the text's visibility.
void TestRunProgressView::fullErrorOpensThroughTheModel()
{
    ViewUnderTest test;
    test.model.configure(configuration());
    test.view->show();
    const QString fullText = QStringLiteral("<b>error</b>: the linker said\nsomething long");
    test.run({buildFailure}, fullText);
    auto *details = test.part<RunFailureDetails>("failureDetails");
    // The full error starts collapsed.
    QVERIFY(!details->text()->isVisible());
    details->header()->click();
    QVERIFY(test.model.isFullErrorExpanded());
    QVERIFY(details->text()->isVisible());
    // Shown as it is, never as markup.
    QCOMPARE(details->text()->toPlainText(), fullText);
    // Once laid out: the field gives up height only where the screen has no room for it.
    QTRY_COMPARE(details->text()->height(), RunFailureDetails::fieldHeight - 2);
    // A new failure closes it again.
    test.run({RunnerActivity::failed(QStringLiteral("again"))}, fullText);
    // The same details pointer is checked, so the widget outlives the new failure and only
    // collapses.
    QVERIFY(!details->text()->isVisible());
}

// Building then a build failure leaves Prepare done, Build failed and Launch not started, and each
// dot's accessible name pairs its stage with that state.
void TestRunProgressView::stageDotsSayWhereEachStageStands()
{
    ViewUnderTest test;
    test.model.configure(configuration());
    test.run({RunnerActivity::building(), buildFailure});
    QStringList spoken;
    for (const char *name : {"stage.Prepare", "stage.Build", "stage.Launch"})
        spoken.append(test.part<RunStageDot>(name)->accessibleName());
    QCOMPARE(spoken,
             (QStringList{u"Prepare: done"_qs, u"Build: failed"_qs, u"Launch: not started"_qs}));
    const auto *launch = test.part<RunStageDot>("stage.Launch");
    // A stage not started is drawn at 0.75 opacity; the failed stage is red and medium, the done
    // one green.
    QCOMPARE(launch->look().opacity, 0.75);
    QCOMPARE(test.part<RunStageDot>("stage.Build")->look().fill, Palette::systemRed());
    QVERIFY(test.part<RunStageDot>("stage.Build")->look().isMedium);
    QCOMPARE(test.part<RunStageDot>("stage.Prepare")->look().fill, Palette::systemGreen());
}

// Running gives 1.0 in green; a failure while launching keeps the launch fraction 0.88 and tints
// it red; preparing gives 0.08 with an invalid tint.
void TestRunProgressView::barFollowsTheFraction_data()
{
    QTest::addColumn<QList<RunnerActivity>>("activities");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QColor>("tint");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("running") << QList<RunnerActivity>{RunnerActivity::running()} << 1.0
                             << Palette::systemGreen() << QStringLiteral("100 percent");
    QTest::newRow("failed while launching")
            << QList<RunnerActivity>{RunnerActivity::launching(), buildFailure} << 0.88
            << Palette::systemRed() << QStringLiteral("88 percent");
    QTest::newRow("preparing") << QList<RunnerActivity>{} << 0.08 << QColor()
                               << QStringLiteral("8 percent");
}

void TestRunProgressView::barFollowsTheFraction()
{
    QFETCH(QList<RunnerActivity>, activities);
    QFETCH(double, fraction);
    QFETCH(QColor, tint);
    QFETCH(QString, spoken);
    ViewUnderTest test;
    test.model.configure(configuration());
    test.run(activities);
    auto *bar = test.part<RunProgressHairline>("runProgressBar");
    QCOMPARE(bar->fraction(), fraction);
    // An invalid tint in the row stands for the palette's accent color.
    QCOMPARE(bar->tint(), tint.isValid() ? tint : Palette::accentColor(bar->palette()));
    QCOMPARE(bar->accessibleName(), QStringLiteral("Run progress"));
    // The description gives the fraction as a percent, so 0.88 reads as 88 percent.
    QCOMPARE(bar->accessibleDescription(), spoken);
    // The bar is a hairline two pixels high.
    QCOMPARE(bar->height(), 2);
}

// The timeline starts on show and stops on hide, so a hidden view does not tick.
void TestRunProgressView::timelineRunsOnlyWhileVisible()
{
    ViewUnderTest test;
    QVERIFY(!test.view->timeline()->isRunning());
    test.view->show();
    QVERIFY(test.view->timeline()->isRunning());
    test.view->hide();
    QVERIFY(!test.view->timeline()->isRunning());
}

// The fixture clock moves only by hand: 65 seconds reads 1:05 as minutes and two-digit seconds.
// Once the activity is running the count stops, so 600 more seconds and a hide and show still read
// 1:05.
void TestRunProgressView::elapsedTimeCountsUntilTheRunEnds()
{
    ViewUnderTest test;
    test.model.configure(configuration());
    test.run({RunnerActivity::building()});
    test.view->show();
    auto *elapsed = test.part<ElidedText>("elapsedTime");
    QCOMPARE(elapsed->text(), QStringLiteral("0:00"));
    // Only the clock moves; the model is not updated.
    test.clock.advance(65);
    // The next tick of the timeline shows it; the model did not change.
    QTRY_COMPARE_WITH_TIMEOUT(
            elapsed->text(), QStringLiteral("1:05"), QuillstemTest::hangBoundMs(3000));
    QCOMPARE(elapsed->accessibleName(), QStringLiteral("Elapsed 1:05"));
    test.run({RunnerActivity::running()});
    test.clock.advance(600);
    test.view->hide();
    test.view->show();
    QCOMPARE(elapsed->text(), QStringLiteral("1:05"));
}

// Updating the model with process 77 and the log's diagnostics puts the warning count and the
// process into the detail. Turning the preference off drops the count with no further model
// update.
void TestRunProgressView::warningsPreferenceUpdatesTheDetailAtOnce()
{
    ViewUnderTest test;
    test.model.configure(configuration());
    test.appendLines({ViewUnderTest::warningLine()});
    test.run({RunnerActivity::running()});
    // Fed to the model directly so that the process identifier reaches the detail.
    test.model.update(RunnerActivity::running(), 77, test.logStore.diagnostics(), std::nullopt);
    test.view->show();
    auto *header = test.part<RunProgressHeader>("runHeader");
    QCOMPARE(header->detailText(), QStringLiteral("1 warning · process 77"));
    test.preferences.setShowsBuildWarningsInRunProgress(false);
    QCOMPARE(header->detailText(), QStringLiteral("process 77"));
}

// 200 repetitions of a word make a line far wider than the view, so the wrapping field stops at
// five lines and reports truncation.
void TestRunProgressView::longFailureLineWrapsToFiveLines()
{
    ViewUnderTest test;
    test.model.configure(configuration());
    QString message;
    for (int word = 0; word < 200; ++word)
        message += QStringLiteral("failure ");
    test.run({RunnerActivity::failed(message)});
    test.view->show();
    // Sizes the view to its content before the line count is read.
    test.view->adjustSize();
    auto *failure = test.part<TextBlock>("runFailureDetail");
    QCOMPARE(failure->shownLineCount(), 5);
    QVERIFY(failure->isTruncated());
    // A one-line detail loses its middle instead.
    test.model.configure(configuration(QString(300, QLatin1Char('n'))));
    auto *detail = test.part<ElidedText>("runDetail");
    QVERIFY(detail->isElided());
    // The elided text must contain the elision character in the middle while keeping the
    // configuration's ending.
    QVERIFY(detail->shownText().contains(QChar(0x2026)));
    QVERIFY(detail->shownText().endsWith(QStringLiteral("Debug")));
}

QS_REGISTER_TEST(TestRunProgressView);
#include "tst_RunProgressView.moc"
