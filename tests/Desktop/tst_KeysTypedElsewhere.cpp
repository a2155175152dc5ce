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
#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Progress/RunProgressWindowController.h"
#include "WindowManager.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QVariantList>
#include <QWindow>

#include <chrono>
#include <memory>

// Keys the user types for another program never act in ours. A run of ours that fails meanwhile
// shows its panel above that program and asks for the user's attention the desktop's way, but the
// keyboard stays where the user types, at the session's first failure and at every later one: a
// Tab and a Space do not close the failure unseen, a Return does not press Try Again, and no
// trust question comes for keys to answer. A click on the panel gives it the keyboard. An alert
// of ours that comes while the user types elsewhere (the trust question of a run the global
// shortcut started) ignores the keys already on their way. Under a real window manager
// (openbox), read back as the X server holds it.
class TestKeysTypedElsewhere : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void aFailureLeavesTheKeyboardWithTheOtherProgram_data();
    void aFailureLeavesTheKeyboardWithTheOtherProgram();
    void aClickGivesTheFailedPanelTheKeyboard();
    void theTrustQuestionOfTheShortcutIgnoresKeysOnTheirWay_data();
    void theTrustQuestionOfTheShortcutIgnoresKeysOnTheirWay();

private:
    std::unique_ptr<QuillstemTest::WindowManager> m_windowManager;
};

using QuillstemTest::describePanel;
using QuillstemTest::OtherProgram;
using QuillstemTest::type;
using QuillstemTest::windowOf;

namespace {

// Off the middle of the screen, where the panel comes up.
QRect besideThePanel()
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return QRect(area.topLeft() + QPoint(20, 20), QSize(240, 160));
}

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

QAbstractButton *cancelButtonOf(const QMessageBox *box)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == u"Cancel")
            return button;
    }
    return nullptr;
}

QList<xcb_keycode_t> keysOf(const KeyboardClient &keyboard, const QString &text)
{
    QList<xcb_keycode_t> keys;
    for (const QChar character : text)
        keys.append(keyboard.code(QuillstemTest::keyFor(character)));
    return keys;
}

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
        QVERIFY2(other.takeKeyboard(activation), "the other program did not get the keyboard");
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
    QVERIFY(other.takeKeyboard(OtherProgram::Activation::click));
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

void TestKeysTypedElsewhere::theTrustQuestionOfTheShortcutIgnoresKeysOnTheirWay_data()
{
    QTest::addColumn<QString>("typed");

    QTest::newRow("a Space") << u" "_qs;
    QTest::newRow("Return") << u"\r"_qs;
}

void TestKeysTypedElsewhere::theTrustQuestionOfTheShortcutIgnoresKeysOnTheirWay()
{
    QFETCH(QString, typed);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    AppShellFixture fixture;
    KeyboardShortcutSettings(&fixture.defaults)
            .setShortcut(KeyboardShortcutName::toggleRun(),
                         KeyboardShortcutKeys::shortcut(Qt::Key_K,
                                                        Qt::ControlModifier | Qt::ShiftModifier));
    KeyboardClient keyboard;
    struct Question
    {
        bool hadKeyboard = false;
        bool stillAsking = false;
        int answer = 0;
    };
    QList<Question> questions;
    AppCoordinator *coordinator
            = QuillstemTest::startWithFailingBuilds(fixture, [&](AppEnvironment &environment) {
                  environment.shortcutListener
                          = X11KeyboardShortcutListener::create(&fixture.defaults);
                  // The real alert, which ignores keys for longer than any machine takes here;
                  // its buttons still take a click.
                  environment.trustAlertPresenter = [&](const ModalAlert &alert) {
                      questions.append(Question());
                      QTimer::singleShot(0, [&] {
                          QPointer<QMessageBox> box
                                  = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                          Question &question = questions.last();
                          question.hadKeyboard
                                  = box && QuillstemTest::waitUntil([&] {
                                        return windowManager.activeWindow() == windowOf(box)
                                                && QApplication::activeWindow() == box;
                                    });
                          type(keyboard, typed);
                          question.stillAsking
                                  = windowManager.qtHasCaughtUp() && box && box->isVisible();
                          if (box && box->isVisible())
                              QTest::mouseClick(cancelButtonOf(box), Qt::LeftButton);
                      });
                      const ModalAlertResponse response
                              = ModalAlertPresenter::present(alert, std::chrono::hours(1));
                      questions.last().answer = response.code;
                      return response;
                  };
              });
    QVERIFY(coordinator);

    // The user types in another program and starts a run with the global shortcut, going on
    // typing as the question comes.
    OtherProgram other(besideThePanel());
    QVERIFY(windowManager.roundTrip()
            && QuillstemTest::waitUntil([&] { return windowManager.isMapped(other.window()); }));
    QVERIFY(other.takeKeyboard(OtherProgram::Activation::click));
    type(keyboard, u"make"_qs);
    keyboard.chord(XK_k);
    QVERIFY(QuillstemTest::waitUntil([&] { return questions.size() == 1; }));
    QVERIFY(QuillstemTest::waitUntil([&] { return questions.constFirst().answer != 0; }));

    const Question &question = questions.constFirst();
    QVERIFY2(question.hadKeyboard, "the question never had the keyboard: nothing to ignore");
    QVERIFY2(question.stillAsking, "a key typed for the other program answered the question");
    QCOMPARE(question.answer, ModalAlertResponse::secondButton);
    QVERIFY(fixture.build->builds.isEmpty());
}

QS_REGISTER_TEST(TestKeysTypedElsewhere);

#include "tst_KeysTypedElsewhere.moc"
