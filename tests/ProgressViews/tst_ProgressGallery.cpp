/*
 * Renders the run progress view, the command-line progress view and the build log window in a set
 * of states, and saves each one as a named gallery picture. Each data-driven test builds a fresh
 * ProgressViewFixture, configures its model, feeds log lines through appendLines, then steps the
 * fixture's clock and calls model.update once per activity in list order, so later activities land
 * on top of earlier ones. The runProgress rows set the log, full-error and filter toggles before
 * the view exists, so the view is drawn from a model that already holds its final state. The
 * locale is pinned to US English for the case and reset to C afterwards, so locale-formatted text
 * in the pictures does not vary with the machine.
 */
#include "ProgressViewFixture.h"
#include "ViewModels/Log/LogWindowModel.h"
#include "Views/Log/LogWindowController.h"
#include "Views/Progress/CommandLineRunProgressView.h"
#include "Views/Progress/RunProgressView.h"
#include "support/GalleryWriter.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QTest>

#include <memory>

// Draws the progress panels' views and the build log window in their main states
// ("progress-*.png", "commandline-*.png", "log-window-*.png").

using namespace ProgressModelTest;

namespace {

using QuillstemTest::GalleryWriter;

// Shared build log: settings, a blank line, two compile steps, two warnings in path:line:column
// form and a link step. Every runProgress row except "preparing" uses it, as do commandLine and
// the filled log window.
const QStringList buildOutput{
        u"Build settings from command line:"_qs,
        u"    SDKROOT = iphonesimulator18.5"_qs,
        u""_qs,
        u"SwiftCompile normal arm64 Compiling\\ ContentView.swift /Users/dev/SampleApp/ContentView.swift"_qs,
        u"SwiftCompile normal arm64 Compiling\\ SampleApp.swift /Users/dev/SampleApp/SampleApp.swift"_qs,
        u"/Users/dev/SampleApp/Model.swift:3:9: warning: variable 'count' was never mutated; consider changing to 'let' constant"_qs,
        u"/Users/dev/SampleApp/Store.swift:41:13: warning: 'init()' is deprecated: use init(configuration:)"_qs,
        u"Ld /Users/dev/DerivedData/SampleApp/Build/Products/Debug-iphonesimulator/SampleApp.app/SampleApp normal"_qs,
};

// Error lines that follow buildOutput in the failed rows and in the filled log window. Joined with
// line feeds, they are also the full-error text that runProgress passes with every update,
// whatever the activity.
const QStringList failedOutput{
        u"/Users/dev/SampleApp/ContentView.swift:18:17: error: cannot find 'ProfileView' in scope"_qs,
        u"/Users/dev/SampleApp/ContentView.swift:27:9: error: value of type 'Store' has no member 'refreshAll'"_qs,
        u"error: Sandbox: rsync(1234) deny(1) file-write-create /Users/dev/SampleApp/build"_qs,
        u"** BUILD FAILED **"_qs,
};

} // namespace

class TestProgressGallery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    void runProgress_data();
    void runProgress();
    void commandLine_data();
    void commandLine();
    void logWindow();

private:
    // One writer serves every test function in the case, and each save call gives its own picture
    // name.
    GalleryWriter m_gallery{QString()};
};

void TestProgressGallery::runProgress_data()
{
    // Each row names its picture, lists the log lines and the activities to replay, and sets three
    // booleans that become setLogExpanded, setFullErrorExpanded and a warnings filter.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<QList<RunnerActivity>>("activities");
    QTest::addColumn<bool>("logOpen");
    QTest::addColumn<bool>("fullErrorOpen");
    QTest::addColumn<bool>("warningsListed");
    // A single failed activity serves both failed rows, so the two pictures carry the same
    // headline.
    const RunnerActivity failure = RunnerActivity::failed(u"Build failed with 3 errors"_qs);
    // No output and no activity, so the view draws the model as it is straight after configure.
    QTest::newRow("preparing") << u"progress-preparing"_qs << QStringList{}
                               << QList<RunnerActivity>{} << false << false << false;
    QTest::newRow("building") << u"progress-building"_qs << buildOutput
                              << QList<RunnerActivity>{RunnerActivity::building()} << true << false
                              << false;
    QTest::newRow("building, the warnings listed")
            << u"progress-building-warnings"_qs << buildOutput
            << QList<RunnerActivity>{RunnerActivity::building()} << true << false << true;
    // The activities are replayed in this order. Only the running step is given a process id in
    // runProgress.
    QTest::newRow("running") << u"progress-running"_qs << buildOutput
                             << QList<RunnerActivity>{RunnerActivity::building(),
                                                      RunnerActivity::launching(),
                                                      RunnerActivity::running()}
                             << false << false << false;
    QTest::newRow("stopping") << u"progress-stopping"_qs << buildOutput
                              << QList<RunnerActivity>{RunnerActivity::building(),
                                                       RunnerActivity::stopping()}
                              << false << false << false;
    QTest::newRow("failed, the log open on its errors")
            << u"progress-failed"_qs << buildOutput + failedOutput
            << QList<RunnerActivity>{RunnerActivity::building(), failure} << true << false << false;
    // The output and activities match the previous row. Only the toggles differ: the log is closed
    // and the full error is open.
    QTest::newRow("failed, the full error open")
            << u"progress-failed-full-error"_qs << buildOutput + failedOutput
            << QList<RunnerActivity>{RunnerActivity::building(), failure} << false << true << false;
}

void TestProgressGallery::runProgress()
{
    QFETCH(QString, name);
    QFETCH(QStringList, output);
    QFETCH(QList<RunnerActivity>, activities);
    QFETCH(bool, logOpen);
    QFETCH(bool, fullErrorOpen);
    QFETCH(bool, warningsListed);
    // Each row gets a new fixture, so no model or log state carries over between rows.
    ProgressViewFixture fixture;
    fixture.model.configure(configuration());
    fixture.appendLines(output);
    // Each pass through the loop moves the clock on by 8.4. For the "running" row, the three
    // updates come 8.4, 16.8 and 25.2 after this point, and the advance(3) below adds 3 more
    // before the view is drawn.
    fixture.clock.advance(0);
    for (const RunnerActivity &activity : activities) {
        fixture.clock.advance(8.4);
        // The process id 48213 goes only with the running activity; every other activity gets
        // nullopt. The diagnostics are read from the log store at call time, so they reflect the
        // lines appended above.
        fixture.model.update(
                activity,
                activity == RunnerActivity::running() ? std::optional<qint32>(48213) : std::nullopt,
                fixture.logStore.diagnostics(),
                QStringLiteral("xcodebuild exited with status 65.\n\n") + failedOutput.join(u'\n'));
    }
    // The toggles are set after the replay, so the view reads them as the model's last state
    // rather than having an update change them later.
    fixture.model.setLogExpanded(logOpen);
    fixture.model.setFullErrorExpanded(fullErrorOpen);
    // Without warningsListed, the filter keeps whatever the model starts with.
    if (warningsListed)
        fixture.model.setLogFilter(RunLogFilter::warnings);
    fixture.clock.advance(3);
    // The view is built only after every model change, with the third constructor argument left
    // empty.
    RunProgressView view(&fixture.model, &fixture.log, {});
    view.show();
    // refresh and processEvents let the view pick up the model and lay itself out before the width
    // check and the capture.
    view.refresh();
    QApplication::processEvents();
    // Every row must come out 600 wide, so the pictures line up with each other.
    QCOMPARE(view.width(), 600);
    // On failure, the picture name is printed, which identifies the row.
    QVERIFY2(m_gallery.save(&view, name), qPrintable(name));
}

void TestProgressGallery::commandLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<RunnerActivity>>("activities");
    // These rows need only a name and the activities. Output, process id and full error are the
    // same for every row in commandLine.
    QTest::newRow("building") << u"commandline-building"_qs
                              << QList<RunnerActivity>{RunnerActivity::building()};
    QTest::newRow("running") << u"commandline-running"_qs
                             << QList<RunnerActivity>{RunnerActivity::launching(),
                                                      RunnerActivity::running()};
    // The failure message runs to several sentences, so the picture shows how the view lays out
    // long text.
    QTest::newRow("failed") << u"commandline-failed"_qs
                            << QList<RunnerActivity>{
                                       RunnerActivity::building(),
                                       RunnerActivity::launching(),
                                       RunnerActivity::failed(
                                               u"The app could not be installed on "
                                               u"iPhone 16: the simulator is not booted, "
                                               u"and booting it timed out after 120 "
                                               u"seconds. Open the Simulator app to see "
                                               u"what it is waiting for."_qs)};
}

void TestProgressGallery::commandLine()
{
    QFETCH(QString, name);
    QFETCH(QList<RunnerActivity>, activities);
    ProgressViewFixture fixture;
    fixture.model.configure(configuration());
    // Unlike runProgress, there is no advance(0) first. Each activity moves the clock on by 12.2,
    // so a three-step row updates at 12.2, 24.4 and 36.6.
    fixture.appendLines(buildOutput);
    for (const RunnerActivity &activity : activities) {
        fixture.clock.advance(12.2);
        // The process id 51002 goes with every activity, building included, and no full-error text
        // is passed.
        fixture.model.update(activity,
                             std::optional<qint32>(51002),
                             fixture.logStore.diagnostics(),
                             std::nullopt);
    }
    // This view is built from the model and the log only. The expanded, full-error and filter
    // toggles are left at the model's starting values.
    CommandLineRunProgressView view(&fixture.model, &fixture.log);
    view.show();
    QApplication::processEvents();
    QVERIFY2(m_gallery.save(&view, name), qPrintable(name));
}

void TestProgressGallery::logWindow()
{
    ProgressViewFixture fixture;
    // The first controller is built before anything is begun or appended, so its window shows the
    // store with no run in it.
    LogWindowController empty(std::make_unique<LogWindowModel>(&fixture.logStore));
    empty.showWindow();
    QApplication::processEvents();
    QVERIFY(m_gallery.save(empty.window(), u"log-window-empty"_qs));
    // The empty window is closed before the second controller is built, so only one log window is
    // up for each picture.
    empty.window()->close();

    // A new run is begun with a fresh id before the lines go in, so the appended output belongs to
    // that run.
    fixture.logStore.begin(QUuid::createUuid(), configuration());
    fixture.appendLines(buildOutput + failedOutput);
    // The second controller reads the same store, now holding both buildOutput and failedOutput.
    LogWindowController filled(std::make_unique<LogWindowModel>(&fixture.logStore));
    filled.showWindow();
    QApplication::processEvents();
    QVERIFY(m_gallery.save(filled.window(), u"log-window-filled"_qs));
    filled.window()->close();
}

QS_REGISTER_TEST(TestProgressGallery);
#include "tst_ProgressGallery.moc"
