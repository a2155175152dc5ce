#include "App/AppCoordinator.h"
#include "App/ModalAlertPresenter.h"
#include "App/StatusItemController.h"
#include "App/X11KeyboardShortcutListener.h"
#include "AppShell/AppShellFixture.h"
#include "FailingBuildsApplication.h"
#include "GlobalShortcuts/KeyboardClient.h"
#include "Models/KeyboardShortcutKeys.h"
#include "Models/KeyboardShortcutName.h"
#include "OnScreen.h"
#include "OtherProgram.h"
#include "Platform/KeyboardShortcutSettings.h"
#include "Services/ProjectTrustStore.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Configuration/ConfigurationView.h"
#include "Views/Configuration/ConfigurationWindowController.h"
#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Progress/RunProgressWindowController.h"
#include "WindowManager.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVariantList>
#include <QWindow>

#include <chrono>
#include <memory>

// Keys the user types for another program never act in ours. A run of ours that fails meanwhile
// shows its panel above that program and asks for the user's attention the desktop's way, but the
// keyboard stays where the user types, at the session's first failure and at every later one: a
// Tab and a Space do not close the failure unseen, a Return does not press Try Again, and no
// trust question comes for keys to answer. A click on the panel gives it the keyboard. The trust
// question of a run the global shortcut started, wherever the user types, shows above without the
// keyboard and waits for a click; closed, it leaves the keyboard where the user was. Under a real
// window manager (openbox), read back as the X server holds it.
class TestKeysTypedElsewhere : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aFailureLeavesTheKeyboardWithTheOtherProgram_data();
    void aFailureLeavesTheKeyboardWithTheOtherProgram();
    void aClickGivesTheFailedPanelTheKeyboard();
    void theProgramClosingLeavesTheKeyboardWithTheNextOne();
    void theShortcutsQuestionWaitsForAClick_data();
    void theShortcutsQuestionWaitsForAClick();

private:
    std::unique_ptr<QuillstemTest::WindowManager> m_windowManager;
};

using QuillstemTest::besideThePanel;
using QuillstemTest::describePanel;
using QuillstemTest::keysOf;
using QuillstemTest::OtherProgram;
using QuillstemTest::type;
using QuillstemTest::windowOf;

namespace {

// Where the user types as the global shortcut's question comes.
enum class TypedIn { anotherProgram, anotherProgramOverFailedPanel, nameField };

// The application with builds that fail once let go, and trust questions answered as the user
// would: "Build and Run" for each run the user starts, Cancel for any other (counted).
struct FailingRuns
{
    AppShellFixture fixture;
    AppCoordinator *coordinator = nullptr;
    std::shared_ptr<RunProgressWindowController> run;
    bool trusted;
    int questionsToAnswer = 0;
    int unaskedQuestions = 0;

    explicit FailingRuns(bool trustedProject)
        : trusted(trustedProject)
    {
        fixture.build->holds = true;
        coordinator = QuillstemTest::startWithFailingBuilds(fixture, [&](AppEnvironment &env) {
            env.trustAlertPresenter = [this](const ModalAlert &) {
                if (questionsToAnswer == 0) {
                    ++unaskedQuestions;
                    return ModalAlertResponse{ModalAlertResponse::secondButton, false};
                }
                --questionsToAnswer;
                return ModalAlertResponse{ModalAlertResponse::firstButton, false};
            };
        });
        if (trusted)
            fixture.defaults.setValue(
                    ProjectTrustStore::defaultKey(),
                    QVariantList{ProjectTrustStore::trustedPath(
                            ConfigurationFixtures::configuration("App").container.path)});
        run = std::dynamic_pointer_cast<RunProgressWindowController>(
                coordinator->window(AppWindows::runProgress));
    }

    // A run from the status item, held building until the test lets it fail; its panel up
    // unless it shows only failures.
    [[nodiscard]] bool start()
    {
        fixture.build->gate = Gate();
        if (!trusted)
            ++questionsToAnswer;
        coordinator->statusItemController()->handlePress(StatusItemController::Press::primary);
        const bool showsAtOnce
                = fixture.preferences.runProgressPresentation() == RunProgressPresentation::always;
        return QuillstemTest::waitUntil([&] {
            const QWindow *panel = run->window()->windowHandle();
            return fixture.build->gate.isWaiting()
                    && (!showsAtOnce || (panel && panel->isVisible() && panel->isExposed()));
        });
    }

    [[nodiscard]] bool fail()
    {
        fixture.build->gate.open();
        return QuillstemTest::waitUntil(
                [&] { return run->model()->activity().kind() == RunnerActivity::Kind::failed; });
    }
};

} // namespace

void TestKeysTypedElsewhere::initTestCase()
{
    m_windowManager = std::make_unique<QuillstemTest::WindowManager>();
    const QString failure = m_windowManager->start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestKeysTypedElsewhere::cleanupTestCase()
{
    m_windowManager.reset();
}

void TestKeysTypedElsewhere::aFailureLeavesTheKeyboardWithTheOtherProgram_data()
{
    QTest::addColumn<OtherProgram::Activation>("activation");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<RunProgressPresentation>("preference");

    const auto click = OtherProgram::Activation::click;
    const auto always = RunProgressPresentation::always;
    QTest::newRow("letters and spaces, the user clicked into the other program")
            << click << u"all and test"_qs << true << always;
    QTest::newRow("letters and spaces, the user switched to it from the keyboard")
            << OtherProgram::Activation::taskSwitcher << u"all and test"_qs << true << always;
    QTest::newRow("a Tab, then a Space") << click << u"\t "_qs << true << always;
    QTest::newRow("Return") << click << u"\r"_qs << true << always;
    QTest::newRow("a project not trusted: Return, then a Space")
            << click << u"\r "_qs << false << always;
    QTest::newRow("the panel shown only on failure, hidden again by the next run")
            << click << u"\t \r"_qs << true << RunProgressPresentation::failureOnly;
}

void TestKeysTypedElsewhere::aFailureLeavesTheKeyboardWithTheOtherProgram()
{
    QFETCH(OtherProgram::Activation, activation);
    QFETCH(QString, typed);
    QFETCH(bool, trusted);
    QFETCH(RunProgressPresentation, preference);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    FailingRuns runs(trusted);
    QVERIFY(runs.run);
    runs.fixture.preferences.setRunProgressPresentation(preference);
    OtherProgram other(besideThePanel());
    KeyboardClient keyboard;
    QList<xcb_keycode_t> typedThere;

    // The session's first run and a later one, each started from the status item and failing
    // while the user types into the other program.
    for (int failure = 1; failure <= 2; ++failure) {
        QVERIFY(runs.start());
        QVERIFY(windowManager.roundTrip());
        QVERIFY2(other.takeKeyboard(activation),
                 qPrintable(u"the other program did not get the keyboard: "_qs + other.whyNot()));
        QVERIFY(QuillstemTest::waitUntil([&] {
            return windowManager.activeWindow() == other.window()
                    && QApplication::activeWindow() == nullptr;
        }));
        type(keyboard, u"make "_qs);
        typedThere += keysOf(keyboard, u"make "_qs);

        QVERIFY(runs.fail());
        RunProgressPanelWindow *panel = runs.run->window();
        const auto shown = [&] {
            // Qt may give the panel a new native window as it shows it again.
            const xcb_window_t window = windowOf(panel);
            return panel->isVisible() && windowManager.isMapped(window)
                    && windowManager.staysAbove(window)
                    && windowManager.isAbove(window, other.window())
                    && windowManager.asksForAttention(window);
        };
        const auto message = [&](const char *what) {
            return QStringLiteral("failure %1, %2: %3")
                    .arg(failure)
                    .arg(QLatin1String(what))
                    .arg(describePanel(windowManager, panel));
        };
        QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil(shown),
                 qPrintable(message("not shown")));

        // The user goes on typing; whatever of it reached us has been handled.
        type(keyboard, typed);
        typedThere += keysOf(keyboard, typed);
        QVERIFY(windowManager.roundTrip());
        QVERIFY2(QuillstemTest::waitUntil([&] { return other.keysReceived() == typedThere; }),
                 qPrintable(message("the keys went elsewhere")));
        QVERIFY2(other.hasKeyboard() && windowManager.activeWindow() == other.window()
                         && QApplication::activeWindow() == nullptr,
                 qPrintable(message("the other program lost the keyboard")));
        QVERIFY2(shown(), qPrintable(message("the failure went")));
        QCOMPARE(runs.run->model()->activity().kind(), RunnerActivity::Kind::failed);
        // Nothing started again, and nothing asked to.
        QCOMPARE(runs.fixture.build->builds.size(), failure);
        QCOMPARE(runs.questionsToAnswer, 0);
        QCOMPARE(runs.unaskedQuestions, 0);
    }
}

void TestKeysTypedElsewhere::aClickGivesTheFailedPanelTheKeyboard()
{
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    FailingRuns runs(true);
    QVERIFY(runs.run);
    OtherProgram other(besideThePanel());
    KeyboardClient keyboard;

    QVERIFY(runs.start());
    QVERIFY(windowManager.roundTrip());
    QVERIFY(other.takeKeyboard(OtherProgram::Activation::click)
            && windowManager.userIsIn(other.window()));
    QVERIFY(runs.fail());
    RunProgressPanelWindow *panel = runs.run->window();
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return windowManager.asksForAttention(windowOf(panel));
             }),
             qPrintable(describePanel(windowManager, panel)));
    QVERIFY(other.hasKeyboard());

    // A click on the panel's text, away from its buttons: the panel has the keyboard, and asks
    // for attention no more.
    const auto *headline = panel->findChild<QWidget *>(QStringLiteral("runHeader"));
    QVERIFY(headline);
    const QPoint inside = headline->mapToGlobal(QPoint(8, 8));
    keyboard.click(inside.x(), inside.y());
    const auto panelHasKeyboard = [&] {
        return QApplication::activeWindow() == panel
                && windowManager.activeWindow() == windowOf(panel);
    };
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil(panelHasKeyboard),
             qPrintable(describePanel(windowManager, panel)));
    QVERIFY2(QuillstemTest::waitUntil([&] {
                 return windowManager.qtHasCaughtUp()
                         && !windowManager.asksForAttention(windowOf(panel));
             }),
             qPrintable(describePanel(windowManager, panel)));

    // Return there presses Try Again: the run fails again, and the panel keeps the keyboard.
    type(keyboard, u"\r"_qs);
    QVERIFY(QuillstemTest::waitUntil([&] {
        return runs.fixture.build->builds.size() == 2
                && runs.run->model()->activity().kind() == RunnerActivity::Kind::failed;
    }));
    QVERIFY(windowManager.roundTrip());
    QVERIFY(QuillstemTest::waitUntil(panelHasKeyboard));
    QVERIFY(other.keysReceived().isEmpty());
}

// The failed panel up, the user closes the terminal they typed in: the window manager's fallback
// passes the panel by, as it would without it, and the user's other terminal gets what they type.
void TestKeysTypedElsewhere::theProgramClosingLeavesTheKeyboardWithTheNextOne()
{
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    FailingRuns runs(true);
    QVERIFY(runs.run);
    OtherProgram behind(besideThePanel().adjusted(40, 40, 40, 40));
    KeyboardClient keyboard;
    QVERIFY(QuillstemTest::waitUntil([&] { return windowManager.isMapped(behind.window()); }));
    QVERIFY(behind.takeKeyboard(OtherProgram::Activation::click)
            && windowManager.userIsIn(behind.window()));
    OtherProgram closing(besideThePanel());
    QVERIFY(QuillstemTest::waitUntil([&] { return windowManager.isMapped(closing.window()); }));
    QVERIFY(closing.takeKeyboard(OtherProgram::Activation::click)
            && windowManager.userIsIn(closing.window()));

    QVERIFY(runs.start());
    QVERIFY(runs.fail());
    RunProgressPanelWindow *panel = runs.run->window();
    QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                 return windowManager.asksForAttention(windowOf(panel));
             }),
             qPrintable(describePanel(windowManager, panel)));
    QVERIFY(closing.hasKeyboard());

    closing.close();
    QVERIFY2(windowManager.roundTrip()
                     && QuillstemTest::waitUntil([&] { return behind.hasKeyboard(); }),
             qPrintable(QStringLiteral("the keyboard went nowhere: ")
                        + describePanel(windowManager, panel)));
    type(keyboard, u"pwd\r"_qs);
    QVERIFY(windowManager.roundTrip());
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return behind.keysReceived() == keysOf(keyboard, u"pwd\r"_qs); }));
    QCOMPARE(runs.run->model()->activity().kind(), RunnerActivity::Kind::failed);
    QCOMPARE(runs.fixture.build->builds.size(), 1);
    QVERIFY(windowManager.asksForAttention(windowOf(panel)));
}

void TestKeysTypedElsewhere::theShortcutsQuestionWaitsForAClick_data()
{
    QTest::addColumn<TypedIn>("typedIn");
    QTest::addColumn<QString>("typedAtOnce"); // right after the shortcut
    QTest::addColumn<std::chrono::milliseconds>("pause"); // the user's, once the question is up
    QTest::addColumn<QString>("typedThen");

    using namespace std::chrono_literals;
    QTest::newRow("another program: a Space at once, then shell lines")
            << TypedIn::anotherProgram << u" "_qs << 0ms << u"ls -la\rmake test\r"_qs;
    // Longer than the guard of one second the question once had.
    QTest::newRow("another program: a double Tab, a Space and a Return a second after")
            << TypedIn::anotherProgram << u" "_qs << 1500ms << u"git st\t\t \r"_qs;
    QTest::newRow("the configuration window's name field, going on typing")
            << TypedIn::nameField << u" "_qs << 0ms << u"def\t \rghi \r"_qs;
    QTest::newRow("another program, the failed panel of an earlier run up")
            << TypedIn::anotherProgramOverFailedPanel << u" "_qs << 0ms << u"make\r\t\t \r"_qs;
}

void TestKeysTypedElsewhere::theShortcutsQuestionWaitsForAClick()
{
    QFETCH(TypedIn, typedIn);
    QFETCH(QString, typedAtOnce);
    QFETCH(std::chrono::milliseconds, pause);
    QFETCH(QString, typedThen);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    AppShellFixture fixture;
    fixture.build->holds = true;
    KeyboardShortcutSettings(&fixture.defaults)
            .setShortcut(KeyboardShortcutName::toggleRun(),
                         KeyboardShortcutKeys::shortcut(Qt::Key_K,
                                                        Qt::ControlModifier | Qt::ShiftModifier));
    KeyboardClient keyboard;
    const bool inAnotherProgram = typedIn != TypedIn::nameField;
    std::unique_ptr<OtherProgram> other;
    QList<xcb_keycode_t> typedThere;
    QLineEdit *name = nullptr;
    QWidget *whereTheUserWas = nullptr;
    QWidget *failedPanel = nullptr;
    int buildsBefore = 0;
    const auto trusted = [&] {
        return fixture.defaults.contains(ProjectTrustStore::defaultKey());
    };

    // What the user saw while the question was up, before they clicked it.
    struct Question
    {
        bool came = false;
        QString state;
        bool shownAbove = false;
        QString keysWentElsewhere;
        bool tookTheKeyboard = false;
        bool ticked = false;
        bool answeredOrRun = false;
        bool otherWindowsOpened = false;
        bool clickGaveItTheKeyboard = false;
        int answer = 0;
    };
    QList<Question> questions;
    const auto lookAtTheQuestion = [&] {
        Question &question = questions.last();
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        question.came = box != nullptr;
        if (!box)
            return;
        const auto shown = [&] {
            const xcb_window_t window = windowOf(box);
            return box->isVisible() && windowManager.isMapped(window)
                    && (!failedPanel || windowManager.isAbove(window, windowOf(failedPanel)))
                    && (!other || windowManager.isAbove(window, other->window()));
        };
        question.shownAbove = windowManager.roundTrip() && QuillstemTest::waitUntil(shown);
        question.state
                = QStringLiteral("question mapped %1, above the failed panel %2, above the "
                                 "other program %3, keyboard on 0x%4 (the question 0x%5)")
                          .arg(windowManager.isMapped(windowOf(box)))
                          .arg(!failedPanel
                               || windowManager.isAbove(windowOf(box), windowOf(failedPanel)))
                          .arg(!other || windowManager.isAbove(windowOf(box), other->window()))
                          .arg(windowManager.activeWindow(), 0, 16)
                          .arg(windowOf(box), 0, 16);
        if (pause > std::chrono::milliseconds(0))
            QTest::qWait(int(pause.count()));
        type(keyboard, typedThen);
        if (inAnotherProgram)
            typedThere += keysOf(keyboard, typedThen);
        // Whatever of it reached us has been handled.
        const bool handled = windowManager.roundTrip() && (!other || QuillstemTest::waitUntil([&] {
                                 return other->keysReceived() == typedThere;
                             }));
        if (!handled)
            question.keysWentElsewhere = other
                    ? QStringLiteral("the other program got %1 keys of %2")
                              .arg(other->keysReceived().size())
                              .arg(typedThere.size())
                    : QStringLiteral("no round trip");
        else if (name && name->text().contains(u"def"))
            question.keysWentElsewhere = QStringLiteral("the name field got ") + name->text();
        // As the X server has it: a window manager may name the question active while the
        // keyboard stays where the user types.
        question.tookTheKeyboard = windowManager.activeWindow() == windowOf(box)
                || (other ? !other->hasKeyboard()
                          : windowManager.activeWindow() != windowOf(whereTheUserWas));
        question.state += QStringLiteral(", ours active: %1, X: 0x%2")
                                  .arg(QApplication::activeWindow()
                                               ? QApplication::activeWindow()->objectName()
                                               : u"none"_qs)
                                  .arg(windowManager.activeWindow(), 0, 16);
        question.ticked = box->checkBox() && box->checkBox()->isChecked();
        question.answeredOrRun
                = !box->isVisible() || int(fixture.build->builds.size()) != buildsBefore;
        for (const QWidget *window : QApplication::topLevelWidgets()) {
            question.otherWindowsOpened = question.otherWindowsOpened
                    || (window->isVisible() && window != box && window->isModal());
        }
        // The user clicks its text and answers from the keyboard.
        const auto *text = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!text)
            return;
        const QPoint inside = text->mapToGlobal(QPoint(4, 4));
        keyboard.click(inside.x(), inside.y());
        question.clickGaveItTheKeyboard
                = windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                      return box->isVisible() && windowManager.activeWindow() == windowOf(box)
                              && QApplication::activeWindow() == box;
                  });
        if (question.clickGaveItTheKeyboard)
            type(keyboard, u"\r"_qs);
        else if (box->isVisible())
            box->reject();
    };
    AppCoordinator *coordinator
            = QuillstemTest::startWithFailingBuilds(fixture, [&](AppEnvironment &environment) {
                  environment.shortcutListener
                          = X11KeyboardShortcutListener::create(&fixture.defaults);
                  // The real question, with its real rule.
                  environment.trustAlertPresenter = [&](const ModalAlert &alert) {
                      questions.append(Question());
                      QTimer::singleShot(0, lookAtTheQuestion);
                      const ModalAlertResponse response = ModalAlertPresenter::present(alert);
                      questions.last().answer = response.code;
                      return response;
                  };
              });
    QVERIFY(coordinator);
    const auto run = std::dynamic_pointer_cast<RunProgressWindowController>(
            coordinator->window(AppWindows::runProgress));
    const auto configurationWindow = std::dynamic_pointer_cast<ConfigurationWindowController>(
            coordinator->window(AppWindows::configuration));
    QVERIFY(run && configurationWindow);
    // The run the answer starts is held building. Whatever way the row ends, that run is let fail
    // before the application goes: a run left suspended would never end, nor free what it holds.
    const auto letTheRunFail = qScopeGuard([&] {
        fixture.build->gate.open();
        QuillstemTest::waitUntil([&] { return !run->model()->activity().isBusy(); });
    });

    if (typedIn == TypedIn::anotherProgramOverFailedPanel) {
        // An earlier run of the project, trusted then, failed; the user has since had the
        // project's trust reset.
        fixture.defaults.setValue(
                ProjectTrustStore::defaultKey(),
                QVariantList{ProjectTrustStore::trustedPath(
                        ConfigurationFixtures::configuration("App").container.path)});
        coordinator->statusItemController()->handlePress(StatusItemController::Press::primary);
        QVERIFY(QuillstemTest::waitUntil([&] { return fixture.build->gate.isWaiting(); }));
        fixture.build->gate.open();
        QVERIFY(QuillstemTest::waitUntil([&] {
            const QWindow *panel = run->window()->windowHandle();
            return run->model()->activity().kind() == RunnerActivity::Kind::failed && panel
                    && panel->isVisible() && panel->isExposed();
        }));
        failedPanel = run->window();
        fixture.defaults.remove(ProjectTrustStore::defaultKey());
        fixture.build->gate = Gate();
    }
    if (inAnotherProgram) {
        other = std::make_unique<OtherProgram>(besideThePanel());
        QVERIFY(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                    return windowManager.isMapped(other->window());
                }));
        QVERIFY(other->takeKeyboard(OtherProgram::Activation::click)
                && windowManager.userIsIn(other->window()));
        QVERIFY2(QuillstemTest::waitUntil([&] { return QApplication::activeWindow() == nullptr; }),
                 qPrintable(u"the other program's window 0x%1; "_qs.arg(other->window(), 0, 16)
                            + windowManager.describeKeyboard()));
    } else {
        // The configuration window has the keyboard, its name open for editing.
        coordinator->showConfigurationWindow();
        whereTheUserWas = configurationWindow->window();
        QVERIFY(QTest::qWaitForWindowActive(whereTheUserWas));
        auto *rename = whereTheUserWas->findChild<QToolButton *>(u"configurationRename"_qs);
        name = whereTheUserWas->findChild<QLineEdit *>(u"configurationNameEditor"_qs);
        QVERIFY(rename && name);
        QVERIFY(QuillstemTest::waitUntil([&] { return rename->isVisible(); }));
        QTest::mouseClick(rename, Qt::LeftButton);
        QVERIFY(QuillstemTest::waitUntil(
                [&] { return name->hasFocus() && name->hasSelectedText(); }));
        QVERIFY(windowManager.roundTrip());
    }
    buildsBefore = int(fixture.build->builds.size());

    // The user types, presses the global shortcut and goes on typing as the question comes.
    type(keyboard, u"abc"_qs);
    if (inAnotherProgram)
        typedThere += keysOf(keyboard, u"abc"_qs);
    else
        QVERIFY(QuillstemTest::waitUntil([&] { return name->text() == u"abc"; }));
    keyboard.chord(XK_k);
    // The chord's Ctrl and Shift go where the user types; its K is the shortcut's.
    if (inAnotherProgram)
        typedThere += {keyboard.code(XK_Control_L), keyboard.code(XK_Shift_L)};
    type(keyboard, typedAtOnce);
    if (inAnotherProgram)
        typedThere += keysOf(keyboard, typedAtOnce);
    QVERIFY(QuillstemTest::waitUntil([&] { return questions.size() == 1; }));
    QVERIFY(QuillstemTest::waitUntil([&] { return questions.constFirst().answer != 0; }));

    const Question &question = questions.constFirst();
    QVERIFY2(question.came, "no question came");
    QVERIFY2(question.shownAbove, qPrintable(question.state));
    QVERIFY2(question.keysWentElsewhere.isEmpty(),
             qPrintable(question.keysWentElsewhere + u", "_qs + question.state));
    QVERIFY2(!question.tookTheKeyboard, qPrintable(question.state));
    QVERIFY2(!question.ticked, "keys trusted the project for good");
    QVERIFY2(!question.answeredOrRun, "keys answered the question");
    QVERIFY2(!question.otherWindowsOpened, "keys pressed a button in the window below");
    QVERIFY2(question.clickGaveItTheKeyboard, "a click did not give the question the keyboard");
    // Return after the click ran the project once, and trusted it for this run only.
    QCOMPARE(question.answer, ModalAlertResponse::firstButton);
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return int(fixture.build->builds.size()) == buildsBefore + 1; }));
    QVERIFY(!trusted());

    // The keys typed next go where the user was before the question came.
    QVERIFY(windowManager.roundTrip());
    if (inAnotherProgram) {
        QVERIFY2(QuillstemTest::waitUntil([&] {
                     return other->hasKeyboard() && QApplication::activeWindow() == nullptr;
                 }),
                 qPrintable(QStringLiteral("the keyboard is on 0x%1, ours: %2")
                                    .arg(windowManager.activeWindow(), 0, 16)
                                    .arg(QApplication::activeWindow()
                                                 ? QApplication::activeWindow()->objectName()
                                                 : QStringLiteral("none"))));
        type(keyboard, u"pwd\r"_qs);
        typedThere += keysOf(keyboard, u"pwd\r"_qs);
        QVERIFY(QuillstemTest::waitUntil([&] { return other->keysReceived() == typedThere; }));
    } else {
        QVERIFY(QuillstemTest::waitUntil([&] {
            return QApplication::activeWindow() == whereTheUserWas
                    && windowManager.activeWindow() == windowOf(whereTheUserWas);
        }));
        // The name is still being edited as it was typed before the question came (the Space
        // typed at once may have come before it), and the keys typed next go on into it.
        const QString before = name->text();
        QVERIFY2(before == u"abc" || before == u"abc ", qPrintable(before));
        QVERIFY(QuillstemTest::waitUntil([&] { return name->isVisible() && name->hasFocus(); }));
        type(keyboard, u"jkl"_qs);
        QVERIFY2(QuillstemTest::waitUntil([&] { return name->text() == before + u"jkl"_qs; }),
                 qPrintable(name->text()));
    }
    QVERIFY(!trusted());
    QCOMPARE(questions.size(), 1);
}

QS_REGISTER_TEST(TestKeysTypedElsewhere);

#include "tst_KeysTypedElsewhere.moc"
