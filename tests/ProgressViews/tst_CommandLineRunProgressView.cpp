/*
 * Builds a CommandLineRunProgressView over the fixture's model and run log. Each test moves the
 * model through runner activities with run(), shows the view, then finds its parts by object name
 * and reads their state. Together the tests check that the view follows the run's activity, shows
 * no buttons or disclosures, cuts a long failure to five lines, and updates the header detail as
 * soon as the warnings preference changes.
 */
#include "ProgressViewFixture.h"
#include "Views/Form/ElidedText.h"
#include "Views/Form/SymbolLabel.h"
#include "Views/Progress/CommandLineRunProgressView.h"
#include "Views/Progress/RunProgressHairline.h"
#include "Views/Progress/RunProgressHeader.h"
#include "Views/Progress/RunProgressStatusGlyph.h"
#include "Views/Progress/RunProgressTimeline.h"
#include "Views/Progress/RunStageDot.h"
#include "WidgetKit/TextBlock.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QTest>

#include <memory>

using namespace ProgressModelTest;

namespace {

using Glyph = RunProgressStatusGlyph::Glyph;

struct CommandLineViewUnderTest : ProgressViewFixture
{
    // The base fixture is built first, so the model and log exist when the view receives their
    // addresses. This derived member is destroyed before them, so the view never outlives what it
    // observes.
    std::unique_ptr<CommandLineRunProgressView> view
            = std::make_unique<CommandLineRunProgressView>(&model, &log);

    template<typename Widget>
    Widget *part(const char *name) const
    {
        // Returns null when no child has that name. stages() and the tests dereference the result
        // directly, so a renamed part crashes the test rather than failing a comparison.
        return view->findChild<Widget *>(QString::fromLatin1(name));
    }

    QList<RunStageState> stages() const
    {
        QList<RunStageState> states;
        // Prepare, Build and Launch are read in that order, the same order as the expected lists
        // in the data rows.
        for (const char *name : {"stage.Prepare", "stage.Build", "stage.Launch"})
            states.append(part<RunStageDot>(name)->state());
        return states;
    }
};

constexpr auto pending = RunStageState::pending;
constexpr auto active = RunStageState::active;
constexpr auto done = RunStageState::done;
constexpr auto failed = RunStageState::failed;

} // namespace

class TestCommandLineRunProgressView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheActivity_data();
    void followsTheActivity();
    void offersNoControls();
    void longFailureEndsWithAnEllipsis();
    void warningsPreferenceUpdatesTheDetailAtOnce();
};

void TestCommandLineRunProgressView::followsTheActivity_data()
{
    QTest::addColumn<bool>("configure");
    QTest::addColumn<QList<RunnerActivity>>("activities");
    QTest::addColumn<Glyph>("glyph");
    QTest::addColumn<QList<RunStageState>>("stages");
    QTest::addColumn<QString>("detail");
    // The header detail expected once configuration() has been applied and no warning count is
    // being shown.
    const QString summary = QStringLiteral("Sample Debug · iPhone 16 · Debug");
    // Without configure() the header falls back to the generic title, and the first stage is
    // active before any activity arrives.
    QTest::newRow("idle") << false << QList<RunnerActivity>{} << Glyph::spinner
                          << QList<RunStageState>{active, pending, pending}
                          << QStringLiteral("Run Configuration");
    // A warning line is already in the store, yet before the run starts the detail shows the
    // configuration summary, not the count.
    QTest::newRow("preparing") << true << QList<RunnerActivity>{} << Glyph::spinner
                               << QList<RunStageState>{active, pending, pending} << summary;
    // Building then running leaves every stage done. The detail then counts the one warning line
    // appended in every row.
    QTest::newRow("running") << true
                             << QList<RunnerActivity>{RunnerActivity::building(),
                                                      RunnerActivity::running()}
                             << Glyph::checkmark << QList<RunStageState>{done, done, done}
                             << QStringLiteral("1 warning");
    // A failure while building marks Build failed, leaves Launch pending, and puts the failure
    // text in the detail.
    QTest::newRow("failed during the build")
            << true
            << QList<RunnerActivity>{RunnerActivity::building(),
                                     RunnerActivity::failed(u"Build failed"_qs)}
            << Glyph::cross << QList<RunStageState>{done, failed, pending}
            << QStringLiteral("Build failed");
}

void TestCommandLineRunProgressView::followsTheActivity()
{
    QFETCH(bool, configure);
    QFETCH(QList<RunnerActivity>, activities);
    QFETCH(Glyph, glyph);
    QFETCH(QList<RunStageState>, stages);
    QFETCH(QString, detail);
    CommandLineViewUnderTest test;
    // Every row gets the same single warning, so the rows differ only in whether the detail counts
    // it.
    test.appendLines({ProgressViewFixture::warningLine()});
    if (configure)
        test.model.configure(configuration());
    test.run(activities);
    test.view->show();
    QCOMPARE(test.part<RunProgressStatusGlyph>("statusGlyph")->glyph(), glyph);
    QCOMPARE(test.stages(), stages);
    QCOMPARE(test.part<RunProgressHeader>("runHeader")->detailText(), detail);
    QCOMPARE(test.part<RunProgressHairline>("runProgressBar")->accessibleName(),
             QStringLiteral("Command-line run progress"));
    QCOMPARE(test.part<SymbolLabel>("commandLineLabel")->text(), QStringLiteral("Command Line"));
    QCOMPARE(test.part<SymbolLabel>("commandLineLabel")->symbolName(), QStringLiteral("terminal"));
    // The view keeps a width of 600 whatever the row's state.
    QCOMPARE(test.view->width(), 600);
}

void TestCommandLineRunProgressView::offersNoControls()
{
    CommandLineViewUnderTest test;
    test.model.configure(configuration());
    // The failure text is passed in full as well, so any failure-details part would have something
    // to show; none may appear.
    test.run({RunnerActivity::failed(u"x"_qs)}, u"full text"_qs);
    test.view->show();
    // No buttons, no disclosures: the headers of the interactive panel are buttons too.
    QVERIFY(test.view->findChildren<QAbstractButton *>().isEmpty());
    QVERIFY(!test.view->findChild<QWidget *>(u"buildLog"_qs));
    QVERIFY(!test.view->findChild<QWidget *>(u"failureDetails"_qs));
    // The timeline keeps running even after a failure.
    QVERIFY(test.view->timeline()->isRunning());
}

void TestCommandLineRunProgressView::longFailureEndsWithAnEllipsis()
{
    CommandLineViewUnderTest test;
    test.model.configure(configuration());
    QStringList lines;
    // Twelve lines, joined with line feeds, are more than the five the failure detail shows.
    for (int line = 1; line <= 12; ++line)
        lines.append(QStringLiteral("failure line %1").arg(line));
    test.run({RunnerActivity::failed(lines.join(u'\n'))});
    test.view->show();
    // Lays the view out at its size hint before the shown line count is measured.
    test.view->adjustSize();
    auto *failure = test.part<TextBlock>("runFailureDetail");
    QVERIFY(failure->isVisible());
    // Of the twelve lines only five are shown, and the block reports that the rest are cut off.
    QCOMPARE(failure->shownLineCount(), 5);
    QVERIFY(failure->isTruncated());
}

void TestCommandLineRunProgressView::warningsPreferenceUpdatesTheDetailAtOnce()
{
    CommandLineViewUnderTest test;
    test.model.configure(configuration());
    test.appendLines(
            {ProgressViewFixture::warningLine(), ProgressViewFixture::warningLine(u"2"_qs)});
    test.run({RunnerActivity::running()});
    test.view->show();
    QCOMPARE(test.part<RunProgressHeader>("runHeader")->detailText(), QStringLiteral("2 warnings"));
    // Nothing runs the event loop or calls update() between this change and the next check. The
    // detail must therefore switch back to the configuration summary as soon as the preference is
    // set.
    test.preferences.setShowsBuildWarningsInRunProgress(false);
    QCOMPARE(test.part<RunProgressHeader>("runHeader")->detailText(),
             QStringLiteral("Sample Debug · iPhone 16 · Debug"));
}

QS_REGISTER_TEST(TestCommandLineRunProgressView);
#include "tst_CommandLineRunProgressView.moc"
