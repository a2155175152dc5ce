/*
 * Tests both progress panels as real windows. A Panels bundle builds a RunProgressWindowController
 * and a CommandLineRunProgressWindowController over one ProgressViewFixture, and hands each one an
 * Environment whose callbacks only count activations, beeps, stops and retries. The tests drive
 * the panels the way a runner does: present with a fresh operation context, then update with that
 * context's id and an activity. They read the outcome from window flags and attributes,
 * visibility, the active window and those counters. Covered are names and focus behaviour, button
 * wiring, closing, lazy window creation and the app's window table. The gallery rows and a
 * small-screen case also save pictures.
 */
#include "App/AppWindowTable.h"
#include "App/AppWindows.h"
#include "App/WindowContext.h"
#include "ProgressViewFixture.h"
#include "Toolchain/ControlledSleep.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Form/DisclosureHeader.h"
#include "Views/Progress/CommandLineRunProgressWindowController.h"
#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Progress/RunProgressWindowController.h"
#include "support/FocusLook.h"
#include "support/GalleryWriter.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

// The two panels as windows: what they are called, how they show, what their buttons do, and
// their pictures during a build and after a failure ("panel-*.png").

using namespace ProgressModelTest;

namespace {

using QuillstemTest::GalleryWriter;

// One compile line followed by two errors and the failure marker. The gallery's building rows feed
// only the first line, through mid(0, 1). Failing rows feed all four, and the three lines after
// the compile line become the full-error text.
const QStringList failedBuild{
        u"SwiftCompile normal arm64 Compiling\\ ContentView.swift /Users/dev/SampleApp/ContentView.swift"_qs,
        u"/Users/dev/SampleApp/ContentView.swift:18:17: error: cannot find 'ProfileView' in scope"_qs,
        u"/Users/dev/SampleApp/ContentView.swift:27:9: error: value of type 'Store' has no member 'refreshAll'"_qs,
        u"** BUILD FAILED **"_qs,
};

// Both panels over one fixture, with the sleep and the desktop's effects counted.
struct Panels
{
    // Members are initialised in declaration order. The controllers below take the fixture's store
    // and preferences and call environment(), which reads sleep, so these must be declared above
    // them.
    ProgressViewFixture fixture;
    ControlledSleep sleep;
    // The presentation preference is read through a lambda each time the environment asks for it.
    // Changing this field mid-test therefore changes the next present or update, as
    // noWindowIsMadeUntilAPanelShows does.
    RunProgressPresentation preference = RunProgressPresentation::always;
    int activations = 0;
    int beeps = 0;
    int stops = 0;
    // Each configuration handed to the retry callback is appended here, in call order.
    QList<RunnerConfiguration> retried;

    // Every lambda captures this, so a Panels must stay where it was built. Copying or moving it
    // would leave the callbacks pointing at the old object.
    RunProgressPanelFollower::Environment environment()
    {
        RunProgressPanelFollower::Environment environment;
        environment.presentationPreference = [this] {
            return preference;
        };
        environment.sleep = sleep.function();
        environment.activateApplication = [this] {
            ++activations;
        };
        environment.beep = [this] {
            ++beeps;
        };
        environment.retry = [this](const RunnerConfiguration &configuration) {
            retried.append(configuration);
        };
        return environment;
    }

    // The stop action counts into stops; the second member of that braced pair is left empty.
    RunProgressWindowController run{
            &fixture.logStore, &fixture.preferences, {[this] { ++stops; }, {}}, environment()};
    CommandLineRunProgressWindowController commandLine{
            &fixture.logStore, &fixture.preferences, environment()};

    // Each call makes a new uuid, so two contexts are two distinct operations sharing the same
    // configuration.
    static RunnerOperationContext context()
    {
        RunnerOperationContext context;
        context.operation.id = QUuid::createUuid();
        context.configuration = configuration();
        return context;
    }
};

} // namespace

class TestProgressPanels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::c()); }
    void panelsAreNamedAndFloat();
    void aPanelUpLeavingTheKeyboardElsewhereIsNotRaised();
    void theRunPanelsButtonsReachTheFollower();
    void theCloseButtonStopsTheFollowing();
    void noWindowIsMadeUntilAPanelShows();
    void theTableBuildsBothPanels();
    void gallery_data();
    void gallery();
    void fullErrorKeepsTheButtonsOnTheScreen();
    void everyControlShowsTheKeyboardFocus();

private:
    GalleryWriter m_gallery{QString()};
};

void TestProgressPanels::panelsAreNamedAndFloat()
{
    Panels panels;
    QCOMPARE(panels.run.window()->objectName(), u"runProgressPanel"_qs);
    QCOMPARE(panels.run.window()->windowTitle(), u"Quillstem Build Progress"_qs);
    QCOMPARE(panels.commandLine.window()->objectName(), u"commandLineRunProgressPanel"_qs);
    QCOMPARE(panels.commandLine.window()->windowTitle(), u"Quillstem Command-Line Progress"_qs);
    QVERIFY(panels.run.window()->findChild<QWidget *>(u"runProgressView"_qs));
    QVERIFY(panels.commandLine.window()->findChild<QWidget *>(u"commandLineRunProgressView"_qs));
    // Both panels must stay above other windows.
    for (QWidget *window : {static_cast<QWidget *>(panels.run.window()),
                            static_cast<QWidget *>(panels.commandLine.window())})
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The terminal keeps the keyboard while the command-line panel is up.
    QWidget *commandLine = panels.commandLine.window();
    QVERIFY(commandLine->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(commandLine->testAttribute(Qt::WA_ShowWithoutActivating));
    // The command-line panel also has no close button in its title bar.
    QVERIFY(!commandLine->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    // Presenting the command-line panel shows it without calling activateApplication.
    panels.commandLine.present(Panels::context());
    QVERIFY(commandLine->isVisible());
    QCOMPARE(panels.activations, 0);
    // No window of ours has the keyboard: the run panel shows without taking it either.
    RunProgressPanelWindow *run = panels.run.window();
    panels.run.present(Panels::context());
    QVERIFY(run->isVisible());
    QVERIFY(run->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(panels.activations, 0);
    // Once the user is in the panel, the next run keeps the keyboard there.
    run->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(run));
    panels.run.present(Panels::context());
    QVERIFY(!run->testAttribute(Qt::WA_ShowWithoutActivating));
    QCOMPARE(QApplication::activeWindow(), run);
    QCOMPARE(panels.activations, 1);
}

void TestProgressPanels::aPanelUpLeavingTheKeyboardElsewhereIsNotRaised()
{
    // Some window managers (xfwm4) give a window they are asked to raise the keyboard too, so a
    // panel that is up and leaves the keyboard with another window asks for no restacking.
    struct Raises : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Only z-order changes are counted. Returning false lets every event still reach the
            // panel.
            count += event->type() == QEvent::ZOrderChange;
            return false;
        }
    } raises;
    Panels panels;
    // A plain top-level widget stands in for the window the user is typing in.
    QWidget typedIn;
    typedIn.show();
    const RunnerOperationContext context = Panels::context();
    panels.run.present(context);
    RunProgressPanelWindow *run = panels.run.window();
    QVERIFY(QTest::qWaitForWindowExposed(run));
    typedIn.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&typedIn));
    // The filter goes in only after the panel is exposed and typedIn is active, so the first
    // present does not count as a raise.
    run->installEventFilter(&raises);

    // This covers a failure, then a new operation presented and failed again. None of these may
    // restack the panel or take the keyboard from typedIn.
    panels.run.update(context.operation.id, RunnerActivity::failed(u"Build failed"_qs), {}, {});
    const RunnerOperationContext next = Panels::context();
    panels.run.present(next);
    panels.run.update(next.operation.id, RunnerActivity::failed(u"Build failed"_qs), {}, {});
    QVERIFY(run->isVisible());
    QCOMPARE(raises.count, 0);
    QCOMPARE(QApplication::activeWindow(), &typedIn);

    // Once the user is in the panel, the next failure brings it to the front with the keyboard.
    run->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(run));
    // Same operation, different message. With the panel now active, exactly one z-order change is
    // expected.
    panels.run.update(next.operation.id, RunnerActivity::failed(u"Other"_qs), {}, {});
    QCOMPARE(raises.count, 1);
}

void TestProgressPanels::theRunPanelsButtonsReachTheFollower()
{
    Panels panels;
    const RunnerOperationContext context = Panels::context();
    panels.run.present(context);
    auto *stop = panels.run.window()->findChild<QPushButton *>(u"stopButton"_qs);
    QVERIFY(stop);
    stop->click();
    // The stop button reaches the stop action given to the run controller.
    QCOMPARE(panels.stops, 1);

    panels.run.update(context.operation.id, RunnerActivity::failed(u"Build failed"_qs), {}, {});
    auto *tryAgain = panels.run.window()->findChild<QPushButton *>(u"tryAgainButton"_qs);
    QVERIFY(tryAgain);
    // QTRY is used because the button may appear only after the failure has been laid out by the
    // event loop.
    QTRY_VERIFY(tryAgain->isVisible());
    tryAgain->click();
    // Try Again retries with the configuration of the operation being followed, exactly once.
    QCOMPARE(panels.retried, QList<RunnerConfiguration>{context.configuration});

    auto *close = panels.run.window()->findChild<QPushButton *>(u"closeButton"_qs);
    QVERIFY(close);
    close->click();
    // Close hides the panel and also drops the operation the follower was following.
    QVERIFY(!panels.run.window()->isVisible());
    QVERIFY(!panels.run.follower()->currentOperationID());
}

void TestProgressPanels::theCloseButtonStopsTheFollowing()
{
    Panels panels;
    const RunnerOperationContext context = Panels::context();
    panels.run.present(context);
    // close() must return true, so the close is accepted rather than ignored.
    QVERIFY(panels.run.window()->close());
    QVERIFY(!panels.run.follower()->currentOperationID());
    // An update for the old operation id after the close must not bring the window back.
    panels.run.update(context.operation.id, RunnerActivity::failed(u"Build failed"_qs), {}, {});
    QVERIFY(!panels.run.window()->isVisible());
}

void TestProgressPanels::noWindowIsMadeUntilAPanelShows()
{
    // Counts top-level widgets that are RunProgressPanelWindow instances.
    const auto panelWindows = [] {
        int count = 0;
        for (const QWidget *widget : QApplication::topLevelWidgets())
            count += qobject_cast<const RunProgressPanelWindow *>(widget) != nullptr;
        return count;
    };
    Panels panels;
    // With the preference at never, presenting, updating and presenting the command-line panel
    // must create no panel window.
    panels.preference = RunProgressPresentation::never;
    const RunnerOperationContext context = Panels::context();
    panels.run.present(context);
    panels.run.update(context.operation.id, RunnerActivity::building(), {}, {});
    panels.commandLine.present(context);
    QCOMPARE(panelWindows(), 0);

    // Made late, the window shows what the model already holds.
    panels.preference = RunProgressPresentation::always;
    // The lines are added while no window exists, so the window made by the next update must take
    // them from the model.
    panels.fixture.appendLines(failedBuild);
    panels.run.update(context.operation.id, RunnerActivity::failed(u"Build failed"_qs), {}, {});
    QCOMPARE(panelWindows(), 1);
    QVERIFY(panels.run.window()->isVisible());
    auto *tryAgain = panels.run.window()->findChild<QPushButton *>(u"tryAgainButton"_qs);
    QVERIFY(tryAgain);
    // A visible Try Again button shows that the late window was built in the failed state, not in
    // a blank one.
    QVERIFY(!tryAgain->isHidden());
}

void TestProgressPanels::theTableBuildsBothPanels()
{
    ProgressViewFixture fixture;
    WindowContext context;
    context.logStore = &fixture.logStore;
    context.preferences = &fixture.preferences;
    context.presentationPreference = [] {
        return RunProgressPresentation::always;
    };
    // The standard table must map both window ids to the matching controller types. dynamic_cast
    // returns null for any other type, so a wrong mapping fails the check.
    const AppWindowTable table = AppWindowTable::standard();
    const auto run = table.build(AppWindows::runProgress, context);
    const auto commandLine = table.build(AppWindows::commandLineRunProgress, context);
    QVERIFY(dynamic_cast<RunProgressWindowController *>(run.get()));
    QVERIFY(dynamic_cast<CommandLineRunProgressWindowController *>(commandLine.get()));
}

void TestProgressPanels::gallery_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("name");
    QTest::newRow("run panel, building") << false << false << u"panel-run-building"_qs;
    QTest::newRow("run panel, failed") << false << true << u"panel-run-failed"_qs;
    QTest::newRow("command-line panel, building")
            << true << false << u"panel-commandline-building"_qs;
    QTest::newRow("command-line panel, failed") << true << true << u"panel-commandline-failed"_qs;
}

void TestProgressPanels::gallery()
{
    QFETCH(bool, commandLine);
    QFETCH(bool, fails);
    QFETCH(QString, name);
    Panels panels;
    // Both controllers are used through the RunProgressPresenting interface. The static_cast gives
    // both arms of the conditional the same type, and the window line below does the same for
    // QWidget.
    RunProgressPresenting &panel
            = commandLine ? static_cast<RunProgressPresenting &>(panels.commandLine) : panels.run;
    QWidget *window = commandLine ? static_cast<QWidget *>(panels.commandLine.window())
                                  : panels.run.window();
    const RunnerOperationContext context = Panels::context();
    panel.present(context);
    // mid(0, n) feeds one line to building rows and all four lines to failing rows.
    panels.fixture.appendLines(failedBuild.mid(0, fails ? failedBuild.size() : 1));
    // The building update passes no process id and no full error.
    panel.update(context.operation.id, RunnerActivity::building(), std::nullopt, std::nullopt);
    // Only failing rows get a second update, whose full error is the status line, a blank line and
    // the three lines after the compile line.
    if (fails)
        panel.update(context.operation.id,
                     RunnerActivity::failed(u"Build failed with 2 errors"_qs),
                     std::nullopt,
                     u"xcodebuild exited with status 65.\n\n"_qs + failedBuild.mid(1).join(u'\n'));
    QVERIFY(window->isVisible());
    QApplication::processEvents();
    QVERIFY2(m_gallery.save(window, name), qPrintable(name));
}

void TestProgressPanels::fullErrorKeepsTheButtonsOnTheScreen()
{
    Panels panels;
    RunProgressPanelWindow *window = panels.run.window();
    const RunnerOperationContext context = Panels::context();
    panels.run.present(context);
    panels.fixture.appendLines(failedBuild);
    panels.run.update(context.operation.id, RunnerActivity::building(), std::nullopt, std::nullopt);
    // The full error holds the status line, a blank line, then 40 numbered error lines: 42 lines
    // in all.
    QStringList fullError{u"xcodebuild exited with status 65."_qs, QString()};
    for (int line = 1; line <= 40; ++line)
        fullError.append(
                u"/Users/dev/SampleApp/Sources/Feature%1/FeatureView.swift:%1:9: error: "
                u"cannot convert value of type 'Int' to expected argument type 'String'"_qs.arg(
                        line));
    panels.run.update(context.operation.id,
                      RunnerActivity::failed(u"Build failed with 40 errors"_qs),
                      std::nullopt,
                      fullError.join(u'\n'));
    // The log is opened before the panel is placed, so the placing below uses the panel's taller
    // size.
    panels.run.model()->setLogExpanded(true);
    QVERIFY(window->isVisible());
    // The screen is small (the offscreen one is 800 by 600), and the panel was left low on it.
    const QRect area = window->screen()->availableGeometry();
    QApplication::processEvents();
    // This moves the frame so its bottom sits on the area's bottom edge. For example, with an area
    // starting at 0 whose bottom() is 599, a 400-high frame lands at y 199.
    window->move(window->x(), area.bottom() - window->frameGeometry().height());
    // QTRY lets the window system settle the move before the geometry is checked.
    QTRY_VERIFY(area.contains(window->frameGeometry()));
    const int heightBefore = window->height();

    // Opening the full error makes the panel taller. The checks below require the taller frame and
    // both log buttons to stay inside the available area.
    window->findChild<DisclosureHeader *>(u"showFullErrorHeader"_qs)->click();
    QVERIFY(panels.run.model()->isFullErrorExpanded());
    QTRY_VERIFY(window->height() > heightBefore);
    QTRY_VERIFY2(area.contains(window->frameGeometry()),
                 qPrintable(u"%1,%2 %3x%4"_qs.arg(window->x())
                                    .arg(window->y())
                                    .arg(window->width())
                                    .arg(window->height())));
    for (const QString &name : {u"copyLogButton"_qs, u"revealLogButton"_qs}) {
        auto *button = window->findChild<QPushButton *>(name);
        QVERIFY2(button && button->isVisible(), qPrintable(name));
        // The button's screen rectangle is its top-left mapped to global coordinates, with the
        // button's size.
        QVERIFY2(area.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())),
                 qPrintable(name));
    }

    // The whole screen, with the panel where it is.
    const QImage panel = GalleryWriter::render(window);
    // The image is twice the area's size with a device pixel ratio of 2, so it covers the area in
    // logical pixels at double resolution. The plain fill stands for the desktop.
    QImage screen(area.size() * 2, QImage::Format_ARGB32_Premultiplied);
    screen.setDevicePixelRatio(2);
    screen.fill(QColor(0x5a, 0x6b, 0x7d));
    {
        QPainter painter(&screen);
        // The panel is drawn at its geometry's offset from the area's top-left, which turns screen
        // coordinates into image coordinates.
        painter.drawImage(window->geometry().topLeft() - area.topLeft(), panel);
    }
    QLabel picture;
    picture.setPixmap(QPixmap::fromImage(screen));
    // The label is fixed to the area's size, so the saved picture is the whole screen.
    picture.setFixedSize(area.size());
    picture.setContentsMargins(0, 0, 0, 0);
    QVERIFY(m_gallery.save(&picture, u"panel-run-failed-full-error-small-screen"_qs));
}

void TestProgressPanels::everyControlShowsTheKeyboardFocus()
{
    Panels panels;
    const RunnerOperationContext context = Panels::context();
    panels.run.present(context);
    panels.fixture.appendLines(failedBuild);
    // The failure comes with a full error, and the log is opened next, so the failed state's extra
    // controls are present for the focus check.
    panels.run.update(context.operation.id,
                      RunnerActivity::failed(u"Build failed with 2 errors"_qs),
                      std::nullopt,
                      failedBuild.join(u'\n'));
    panels.run.model()->setLogExpanded(true);
    QApplication::processEvents();
    RunProgressPanelWindow *window = panels.run.window();
    QVERIFY(window->isVisible());
    // The helper returns the names of controls whose keyboard focus cannot be seen. The test
    // requires none, and prints the list on failure.
    const QStringList unseen = QuillstemTest::focusLookFaults(window);
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(u", "_qs)));
}

QS_REGISTER_TEST(TestProgressPanels);
#include "tst_ProgressPanels.moc"
