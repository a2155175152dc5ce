#include "App/AppCoordinator.h"
#include "App/ModalAlertPresenter.h"
#include "App/StatusItemController.h"
#include "Commands/QuillstemCommandRequest.h"
#include "Commands/QuillstemCommandResponse.h"
#include "Commands/QuillstemSocket.h"
#include "GlobalShortcuts/KeyboardClient.h"
#include "HeldBuildsApplication.h"
#include "KeysInOurs.h"
#include "Models/CompactJson.h"
#include "Models/JsonReading.h"
#include "OnScreen.h"
#include "OtherProgram.h"
#include "Services/ConfigurationStore.h"
#include "Services/RunCoordinator.h"
#include "SystemTray.h"
#include "TaskBarPanel.h"
#include "Views/Configuration/ConfigurationView.h"
#include "Views/Progress/RunProgressPanelWindow.h"
#include "Views/Settings/SettingsWindowController.h"
#include "WidgetKit/HeldKeysNotice.h"
#include "WindowManager.h"
#include "support/CoroutineTest.h"
#include "support/SocketClient.h"
#include "support/TestMain.h"
#include "support/XAtoms.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <unistd.h>

// Keys the user sends to a window of ours act there, whichever way they sent them: typed on in a
// field while an agent's run brings up its panel, after a click on the window's title bar or its
// task bar entry (with our status item's icon docked in that task bar's panel or in another), and
// right after a key that opened another window of ours. None of them reaches the terminal the
// user typed in before, and no key typed for that terminal acts in ours, nor does a panel mapping
// under a waiting question take the keys from it. Under a real window manager (openbox), the user
// typing at a person's pace, read back as the X server holds it.
class TestSentKeysAct : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void keysTypedInOursOutlastAnAgentsRun_data();
    void keysTypedInOursOutlastAnAgentsRun();
    void aClickOnTheFrameOrTheTaskBarSendsTheKeys_data();
    void aClickOnTheFrameOrTheTaskBarSendsTheKeys();
    void keysTypedAsSettingsOpensAct();
    void aPanelMappingUnderTheShortcutsQuestionTakesNoKeys();

private:
    std::unique_ptr<QuillstemTest::WindowManager> m_windowManager;
};

using namespace QuillstemTest;

namespace {

// Where the user types as an agent's request comes.
enum class TypedInto {
    // Launch Options' Additional Arguments, which the autosave stores.
    additionalArguments,
    // The name, after the rename pencil; Return renames.
    nameAfterThePencil,
};

// What waits for the user's click while they type in the terminal.
enum class WaitsForAClick {
    // The configuration window the user typed in, then switched to by a pager (the way Alt+Tab
    // does): it has the keyboard and holds every key.
    configurationWindowAPagerChose,
    // The configuration window the user typed in, then left for the terminal.
    configurationWindowLeft,
    // The failed panel, which came while the user typed in the terminal.
    failedPanel,
    // The global shortcut's trust question, which tells the window manager it takes no keyboard.
    shortcutsQuestion,
};

// Where the user clicks to send the keyboard to it.
enum class SentBy { titleBar, taskBarEntry };

// Where our status item's icon is docked: nowhere (no tray), in the task bar's own panel beside
// the task list, as most desktop panels lay them out, or in a tray panel of its own.
enum class TrayIcon { none, inTheTaskBarsPanel, inAPanelOfItsOwn };

// An agent's request over the command socket, sent as the command-line tool sends it (one line on
// a connection of its own) from a thread of its own, while the user goes on typing.
class AnAgentsRequest
{
public:
    AnAgentsRequest(const QString &socketPath,
                    QuillstemRequestedOperation operation,
                    const QUuid &configuration)
        : m_outcome(std::make_shared<Outcome>())
    {
        QuillstemCommandRequest request
                = QuillstemCommandRequest::forCommand(QuillstemCommandName::start);
        request.configurationReference = configuration.toString(QUuid::WithoutBraces);
        request.operation = operation;
        const QByteArray line = Json::toCompactJson(request.toJson()) + '\n';
        m_client = std::thread([socketPath, line, outcome = m_outcome] {
            const int descriptor = SocketClient::connectTo(socketPath);
            if (descriptor >= 0) {
                if (QuillstemSocket::sendAll(line, descriptor)) {
                    if (auto read = QuillstemSocket::readMessage(descriptor, 1 << 20, false))
                        outcome->reply = *read;
                }
                ::close(descriptor);
            }
            outcome->finished = true;
        });
    }
    ~AnAgentsRequest()
    {
        // The application answers from the event loop, which runs while this waits.
        (void)QuillstemTest::waitUntil([&] { return answered(); });
        m_client.join();
    }
    AnAgentsRequest(const AnAgentsRequest &) = delete;
    AnAgentsRequest &operator=(const AnAgentsRequest &) = delete;

    bool answered() const { return m_outcome->finished.load(); }

    // The operation the agent was told started; none when refused or not answered yet.
    std::optional<QUuid> startedOperation() const
    {
        if (!answered())
            return std::nullopt;
        const auto object = Json::parseObject(m_outcome->reply.trimmed());
        if (!object)
            return std::nullopt;
        const auto response = QuillstemCommandResponse::fromJson(*object);
        return response && response->ok ? response->operationID : std::nullopt;
    }

    QString answer() const
    {
        return answered() ? QString::fromUtf8(m_outcome->reply.trimmed()) : u"no answer"_qs;
    }

private:
    struct Outcome
    {
        std::atomic<bool> finished = false;
        QByteArray reply;
    };
    std::shared_ptr<Outcome> m_outcome;
    std::thread m_client;
};

// Types the text a key at a time, `gap` between keys, as a person does who does not look where
// each key went; `afterKey(n)` runs once the n-th key is sent.
void typeEvery(KeyboardClient &keyboard,
               const QString &text,
               std::chrono::milliseconds gap,
               const std::function<void(int)> &afterKey = {})
{
    int sent = 0;
    for (const QChar character : text) {
        keyboard.tap(QuillstemTest::keyFor(character));
        keyboard.sync();
        if (afterKey)
            afterKey(++sent);
        QTest::qWait(int(gap.count()));
    }
}

// A point on the title bar the window manager drew above our window: the middle of the frame's
// width, away from its buttons, half way down from the frame's top to the window's own.
std::optional<QPoint> titleBarOf(QuillstemTest::WindowManager &windowManager, const QWidget *window)
{
    const xcb_window_t id = windowOf(window);
    const QRect frame = windowManager.frame(id);
    const QPoint client = windowManager.position(id);
    if (frame.isEmpty() || client.y() - frame.top() < 8)
        return std::nullopt;
    return QPoint(frame.center().x(), (frame.top() + client.y()) / 2);
}

} // namespace

void TestSentKeysAct::initTestCase()
{
    m_windowManager = std::make_unique<QuillstemTest::WindowManager>();
    const QString failure = m_windowManager->start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestSentKeysAct::cleanup()
{
    // What a row's windows left to do as they went is done before the next row's take their ids.
    QVERIFY(m_windowManager->roundTrip());
}

void TestSentKeysAct::cleanupTestCase()
{
    m_windowManager.reset();
}

void TestSentKeysAct::keysTypedInOursOutlastAnAgentsRun_data()
{
    QTest::addColumn<TypedInto>("typedInto");
    QTest::addColumn<QuillstemRequestedOperation>("operation");
    QTest::addColumn<QString>("typed"); // a key every 150 ms, the agent's request after the third
    QTest::addColumn<QString>("typedOn"); // once the agent's operation has ended

    QTest::newRow("Additional Arguments; an agent's run starts")
            << TypedInto::additionalArguments << QuillstemRequestedOperation::run
            << u"abcdefghijklmn"_qs << u"opq"_qs;
    QTest::newRow("the name after the rename pencil; an agent's build starts")
            << TypedInto::nameAfterThePencil << QuillstemRequestedOperation::build << u"nightly"_qs
            << u"two"_qs;
}

void TestSentKeysAct::keysTypedInOursOutlastAnAgentsRun()
{
    using namespace std::chrono_literals;
    QFETCH(TypedInto, typedInto);
    QFETCH(QuillstemRequestedOperation, operation);
    QFETCH(QString, typed);
    QFETCH(QString, typedOn);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    HeldBuildsApplication application;
    QVERIFY(application.configurationWindow);
    const auto letTheRunsEnd = qScopeGuard([&] { application.letTheRunsEnd(); });
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    const QString inTheTerminal = userInTheTerminal(windowManager, terminal);
    QVERIFY2(inTheTerminal.isEmpty(), qPrintable(inTheTerminal));

    // The user opens the configuration window and clicks into the field they type in.
    application.coordinator->showConfigurationWindow();
    QWidget *window = application.configurationWindow->window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(windowManager.roundTrip());
    QPlainTextEdit *arguments = nullptr;
    QLineEdit *name = nullptr;
    if (typedInto == TypedInto::additionalArguments) {
        arguments = clickIntoTheArguments(keyboard, window);
        QVERIFY2(arguments, qPrintable(whereTheKeyboardIs(windowManager)));
    } else {
        auto *rename = window->findChild<QToolButton *>(u"configurationRename"_qs);
        name = window->findChild<QLineEdit *>(u"configurationNameEditor"_qs);
        QVERIFY(rename && name);
        QVERIFY(QuillstemTest::waitUntil([&] { return rename->isVisible(); }));
        clickAtAPersonsPace(keyboard, rename->mapToGlobal(rename->rect().center()));
        QVERIFY(QuillstemTest::waitUntil(
                [&] { return name->hasFocus() && name->hasSelectedText(); }));
    }
    const auto text = [&] {
        return arguments ? arguments->toPlainText() : name->text();
    };
    RunProgressPanelWindow *panel = application.commandLinePanel();
    QVERIFY(panel);
    const KeysReachingOurs reaching;

    // An agent's request comes as the user types on, a key every 150 ms; its panel comes up.
    std::unique_ptr<AnAgentsRequest> agent;
    QString panelHadTheKeyboard;
    typeEvery(keyboard, typed, 150ms, [&](int sent) {
        if (sent == 3)
            agent = std::make_unique<AnAgentsRequest>(
                    application.fixture.socketPath(), operation, application.configurationID());
        if (panel->isVisible() && panel->windowHandle()
            && (windowManager.focusWindow() == windowOf(panel)
                || windowManager.activeWindow() == windowOf(panel)))
            panelHadTheKeyboard = whereTheKeyboardIs(windowManager);
    });
    QVERIFY(agent && QuillstemTest::waitUntil([&] { return agent->answered(); }));
    QVERIFY2(agent->startedOperation(), qPrintable(agent->answer()));
    QVERIFY2(QuillstemTest::waitUntil(
                     [&] { return panel->isVisible() && windowManager.isMapped(windowOf(panel)); }),
             "the agent's panel never came up");
    QVERIFY2(panelHadTheKeyboard.isEmpty(), qPrintable(panelHadTheKeyboard));

    // Every key typed acted in the field, none was dropped, and the user's window keeps the
    // keyboard.
    QVERIFY2(QuillstemTest::waitUntil([&] { return text() == typed; }),
             qPrintable(text() + u"; "_qs + whereTheKeyboardIs(windowManager)));
    QVERIFY2(reaching.dropped().isEmpty(), qPrintable(reaching.dropped()));
    QVERIFY2(hasTheKeyboard(windowManager, window), qPrintable(whereTheKeyboardIs(windowManager)));

    // The agent's operation ends; the keys typed on still act there.
    application.fixture.build->gate.open();
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return !application.coordinator->runCoordinator()->activity().isBusy(); }));
    QVERIFY(windowManager.roundTrip());
    typeAtAPersonsPace(keyboard, typedOn);
    QVERIFY2(QuillstemTest::waitUntil([&] { return text() == typed + typedOn; }),
             qPrintable(text() + u"; "_qs + whereTheKeyboardIs(windowManager)));
    ConfigurationStore *store = application.coordinator->configurationStore();
    if (arguments) {
        // What the autosave stores is the whole text.
        application.coordinator->writePendingChanges();
        QVERIFY(store->activeConfiguration());
        QCOMPARE(store->activeConfiguration()->additionalLaunchArguments,
                 QStringList{typed + typedOn});
    } else {
        // Return renames.
        typeAtAPersonsPace(keyboard, u"\r"_qs);
        QVERIFY2(QuillstemTest::waitUntil([&] {
                     return store->activeConfiguration()
                             && store->activeConfiguration()->name == typed + typedOn;
                 }),
                 qPrintable(store->activeConfiguration() ? store->activeConfiguration()->name
                                                         : u"none active"_qs));
    }
    QVERIFY2(reaching.dropped().isEmpty(), qPrintable(reaching.dropped()));
    QVERIFY2(terminal.keysReceived().isEmpty(), "keys typed in ours reached the terminal");
}

void TestSentKeysAct::aClickOnTheFrameOrTheTaskBarSendsTheKeys_data()
{
    QTest::addColumn<WaitsForAClick>("waiting");
    QTest::addColumn<SentBy>("sentBy");
    QTest::addColumn<TrayIcon>("trayIcon");

    const auto none = TrayIcon::none;
    QTest::newRow("the configuration window a pager switched to, holding keys; its title bar")
            << WaitsForAClick::configurationWindowAPagerChose << SentBy::titleBar << none;
    QTest::newRow("the configuration window left for the terminal; its title bar")
            << WaitsForAClick::configurationWindowLeft << SentBy::titleBar << none;
    QTest::newRow("the configuration window left for the terminal; its task bar entry")
            << WaitsForAClick::configurationWindowLeft << SentBy::taskBarEntry << none;
    QTest::newRow("the failed panel that came while the user typed in the terminal; its title bar")
            << WaitsForAClick::failedPanel << SentBy::titleBar << none;
    QTest::newRow("the shortcut's question waiting over the terminal; its title bar")
            << WaitsForAClick::shortcutsQuestion << SentBy::titleBar << none;
    // The status item's icon docked in the panel whose entry the user clicks, or in another.
    const struct
    {
        WaitsForAClick waiting;
        const char *name;
    } chosen[] = {
            {WaitsForAClick::configurationWindowLeft, "the configuration window left"},
            {WaitsForAClick::shortcutsQuestion, "the shortcut's question waiting"},
            {WaitsForAClick::failedPanel, "the failed panel that came as the user typed"},
    };
    for (const auto &each : chosen) {
        QTest::addRow("%s; its task bar entry, the tray icon in the task bar's panel", each.name)
                << each.waiting << SentBy::taskBarEntry << TrayIcon::inTheTaskBarsPanel;
        QTest::addRow("%s; its task bar entry, the tray icon in a panel of its own", each.name)
                << each.waiting << SentBy::taskBarEntry << TrayIcon::inAPanelOfItsOwn;
    }
}

void TestSentKeysAct::aClickOnTheFrameOrTheTaskBarSendsTheKeys()
{
    QFETCH(WaitsForAClick, waiting);
    QFETCH(SentBy, sentBy);
    QFETCH(TrayIcon, trayIcon);
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    // The desktop's panels come before the application, which docks its icon once it starts.
    TaskBarPanel taskBar(trayIcon == TrayIcon::inTheTaskBarsPanel ? TaskBarPanel::Tray::inThePanel
                                                                  : TaskBarPanel::Tray::elsewhere);
    std::unique_ptr<SystemTray> trayApart;
    if (trayIcon == TrayIcon::inAPanelOfItsOwn) {
        trayApart = aTrayInTheCorner();
        QVERIFY(trayApart);
    }
    if (trayIcon == TrayIcon::inTheTaskBarsPanel)
        QVERIFY(QuillstemTest::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
    HeldBuildsApplication application(trayIcon != TrayIcon::none);
    QVERIFY(application.run && application.configurationWindow);
    const auto letTheRunsEnd = qScopeGuard([&] { application.letTheRunsEnd(); });
    if (trayIcon != TrayIcon::none)
        QVERIFY(application.coordinator->statusItemController()->statusItem());
    if (trayIcon == TrayIcon::inTheTaskBarsPanel)
        QVERIFY2(taskBar.waitForIcon(), "the status item's icon was never docked in the panel");
    if (trayApart)
        QVERIFY(trayApart->waitForIcon());
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    QVERIFY(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                return windowManager.isMapped(terminal.window())
                        && windowManager.isMapped(taskBar.window());
            }));
    QVERIFY(terminal.takeKeyboard(OtherProgram::Activation::click)
            && windowManager.userIsIn(terminal.window()));
    QList<xcb_keycode_t> typedInTheTerminal;
    const auto typeInTheTerminal = [&](const QString &text) {
        typeAtAPersonsPace(keyboard, text);
        typedInTheTerminal += keysOf(keyboard, text);
    };
    // The user clicks where the keyboard goes to the window: its title bar, or its task bar
    // entry. False when there is no such place.
    const auto sendTheKeyboardTo = [&](QWidget *window) {
        if (sentBy == SentBy::taskBarEntry) {
            taskBar.clickEntryOf(keyboard, windowOf(window));
            return true;
        }
        const std::optional<QPoint> titleBar = titleBarOf(windowManager, window);
        if (titleBar)
            clickAtAPersonsPace(keyboard, *titleBar);
        return titleBar.has_value();
    };

    switch (waiting) {
    case WaitsForAClick::configurationWindowAPagerChose:
    case WaitsForAClick::configurationWindowLeft: {
        // The user typed in the configuration window, then went back to the terminal.
        application.coordinator->showConfigurationWindow();
        QWidget *window = application.configurationWindow->window();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(windowManager.roundTrip());
        QPlainTextEdit *arguments = clickIntoTheArguments(keyboard, window);
        QVERIFY(arguments);
        typeAtAPersonsPace(keyboard, u"one"_qs);
        QVERIFY(QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"one"; }));
        QVERIFY(terminal.takeKeyboard(OtherProgram::Activation::click)
                && windowManager.userIsIn(terminal.window()));
        typeInTheTerminal(u"ls\r"_qs);
        if (waiting == WaitsForAClick::configurationWindowAPagerChose) {
            // A pager gives it the keyboard: it holds what is typed, and says so.
            taskBar.switchTo(windowOf(window));
            QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                         return hasTheKeyboard(windowManager, window);
                     }),
                     qPrintable(whereTheKeyboardIs(windowManager)));
            typeAtAPersonsPace(keyboard, u"x"_qs);
            QVERIFY2(QuillstemTest::waitUntil([&] {
                         const HeldKeysNotice *notice = HeldKeysNotice::of(window);
                         return notice && notice->isVisible();
                     }),
                     qPrintable(arguments->toPlainText()));
            QCOMPARE(arguments->toPlainText(), u"one"_qs);
        }
        const KeysReachingOurs reaching;
        QVERIFY(sendTheKeyboardTo(window));
        // The user sees it in front and active, and types on: the keys act there, and the line
        // that said they did nothing is gone.
        QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                     return hasTheKeyboard(windowManager, window);
                 }),
                 qPrintable(whereTheKeyboardIs(windowManager)));
        typeAtAPersonsPace(keyboard, u"two"_qs);
        QVERIFY2(QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"onetwo"; }),
                 qPrintable(arguments->toPlainText() + u"; dropped: "_qs + reaching.dropped()
                            + u"; "_qs + whereTheKeyboardIs(windowManager)));
        QVERIFY2(reaching.dropped().isEmpty(), qPrintable(reaching.dropped()));
        QVERIFY(QuillstemTest::waitUntil([&] { return HeldKeysNotice::of(window) == nullptr; }));
        break;
    }
    case WaitsForAClick::failedPanel: {
        QVERIFY(application.failOnce(windowManager));
        RunProgressPanelWindow *panel = application.run->window();
        QVERIFY(windowManager.roundTrip() && terminal.hasKeyboard());
        typeInTheTerminal(u"ls\r"_qs);
        QVERIFY2(sendTheKeyboardTo(panel), "the panel has no title bar");
        // The user sees it active, and presses Return: Try Again.
        QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                     return hasTheKeyboard(windowManager, panel);
                 }),
                 qPrintable(whereTheKeyboardIs(windowManager)));
        typeAtAPersonsPace(keyboard, u"\r"_qs);
        QVERIFY2(QuillstemTest::waitUntil(
                         [&] { return application.fixture.build->builds.size() == 2; }),
                 qPrintable(whereTheKeyboardIs(windowManager)));
        break;
    }
    case WaitsForAClick::shortcutsQuestion: {
        QString notArranged;
        QString focusBeforeTab;
        QString focusAfterTab;
        application.lookAtTheQuestion = [&](QMessageBox *box) {
            if (!(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                      return windowManager.isMapped(windowOf(box));
                  }))) {
                notArranged = u"the question never came up"_qs;
                box->reject();
                return;
            }
            // The user goes on typing in the terminal, then clicks the question's title bar.
            typeInTheTerminal(u"ls\r"_qs);
            if (!sendTheKeyboardTo(box)) {
                notArranged = u"the question has no title bar"_qs;
                box->reject();
                return;
            }
            if (!(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                      return hasTheKeyboard(windowManager, box);
                  }))) {
                notArranged = u"the click gave the question no keyboard: "_qs
                        + whereTheKeyboardIs(windowManager);
                box->reject();
                return;
            }
            // A Tab moves the focus among its buttons; Escape answers it.
            const QWidget *before = box->focusWidget();
            focusBeforeTab = before
                    ? before->objectName() + u' ' + before->metaObject()->className()
                    : u"none"_qs;
            typeAtAPersonsPace(keyboard, u"\t"_qs);
            if (!QuillstemTest::waitUntil([&] {
                    return box->focusWidget() != before && box->isAncestorOf(box->focusWidget());
                })) {
                notArranged = u"a Tab did not move the focus from "_qs + focusBeforeTab;
                box->reject();
                return;
            }
            keyboard.tap(XK_Escape);
            keyboard.sync();
        };
        keyboard.chord(XK_k);
        typedInTheTerminal += {keyboard.code(XK_Control_L), keyboard.code(XK_Shift_L)};
        QVERIFY(QuillstemTest::waitUntil([&] { return application.answers.size() == 1; }));
        QVERIFY2(notArranged.isEmpty(), qPrintable(notArranged));
        QCOMPARE(application.answers, QList<int>{ModalAlertResponse::secondButton});
        QCOMPARE(application.questions, 1);
        break;
    }
    }
    // Every key typed for the terminal reached it, and none typed for ours.
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(
            QuillstemTest::waitUntil([&] { return terminal.keysReceived() == typedInTheTerminal; }),
            qPrintable(QStringLiteral("the terminal got %1 keys of %2")
                               .arg(terminal.keysReceived().size())
                               .arg(typedInTheTerminal.size())));
}

void TestSentKeysAct::keysTypedAsSettingsOpensAct()
{
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    HeldBuildsApplication application;
    QVERIFY(application.configurationWindow);
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    const QString inTheTerminal = userInTheTerminal(windowManager, terminal);
    QVERIFY2(inTheTerminal.isEmpty(), qPrintable(inTheTerminal));
    application.coordinator->showConfigurationWindow();
    QWidget *window = application.configurationWindow->window();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(windowManager.roundTrip());
    QPlainTextEdit *arguments = clickIntoTheArguments(keyboard, window);
    QVERIFY(arguments);
    typeAtAPersonsPace(keyboard, u"one"_qs);
    QVERIFY(QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"one"; }));
    const KeysReachingOurs reaching;

    // Ctrl+, opens Settings; the user types two Tabs right after, without looking where the
    // keyboard is.
    keyboard.control(XK_comma);
    typeAtAPersonsPace(keyboard, u"\t\t"_qs);
    const auto settingsController = std::dynamic_pointer_cast<SettingsWindowController>(
            application.coordinator->window(AppWindows::settings));
    QVERIFY(settingsController);
    QWidget *settings = settingsController->window();
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return settings->isVisible() && windowManager.isMapped(windowOf(settings)); }));
    QVERIFY(windowManager.roundTrip());
    // Each Tab reached whichever of ours had the keyboard then, and acted there: it moved the
    // focus.
    const auto tabsIn = [&](const QWidget *where) {
        return std::count_if(reaching.keys().cbegin(),
                             reaching.keys().cend(),
                             [&](const KeysReachingOurs::Reached &each) {
                                 return each.key == Qt::Key_Tab
                                         && each.window == where->objectName();
                             });
    };
    QVERIFY2(QuillstemTest::waitUntil([&] { return tabsIn(window) + tabsIn(settings) == 2; }),
             qPrintable(QStringLiteral("%1 in the configuration window, %2 in Settings; %3")
                                .arg(tabsIn(window))
                                .arg(tabsIn(settings))
                                .arg(whereTheKeyboardIs(windowManager))));
    QVERIFY2(reaching.dropped().isEmpty(), qPrintable(reaching.dropped()));
    if (tabsIn(window) > 0)
        QVERIFY(!arguments->hasFocus() && window->isAncestorOf(window->focusWidget()));
    if (tabsIn(settings) > 0)
        QVERIFY2(QuillstemTest::waitUntil([&] {
                     QWidget *focus = settings->focusWidget();
                     return focus && focus != settings && settings->isAncestorOf(focus);
                 }),
                 qPrintable(whereTheKeyboardIs(windowManager)));

    // Ctrl+W closes Settings where it has the keyboard, and the keys typed on act in the
    // configuration window again.
    if (hasTheKeyboard(windowManager, settings)) {
        keyboard.control(XK_w);
        QVERIFY(QuillstemTest::waitUntil([&] { return !settings->isVisible(); }));
        QVERIFY2(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                     return hasTheKeyboard(windowManager, window);
                 }),
                 qPrintable(whereTheKeyboardIs(windowManager)));
    }
    const qsizetype reachedBefore = reaching.keys().size();
    typeAtAPersonsPace(keyboard, u"two"_qs);
    QVERIFY2(QuillstemTest::waitUntil([&] { return reaching.keys().size() == reachedBefore + 3; }),
             qPrintable(whereTheKeyboardIs(windowManager)));
    for (qsizetype each = reachedBefore; each < reaching.keys().size(); ++each)
        QCOMPARE(reaching.keys().at(each).window, window->objectName());
    if (tabsIn(window) == 0)
        QVERIFY2(QuillstemTest::waitUntil([&] { return arguments->toPlainText() == u"onetwo"; }),
                 qPrintable(arguments->toPlainText()));
    QVERIFY2(reaching.dropped().isEmpty(), qPrintable(reaching.dropped()));
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(terminal.keysReceived().isEmpty(), "keys typed in ours reached the terminal");
}

void TestSentKeysAct::aPanelMappingUnderTheShortcutsQuestionTakesNoKeys()
{
    using namespace std::chrono_literals;
    QuillstemTest::WindowManager &windowManager = *m_windowManager;
    HeldBuildsApplication application;
    const auto letTheRunsEnd = qScopeGuard([&] { application.letTheRunsEnd(); });
    OtherProgram terminal(besideThePanel());
    KeyboardClient keyboard;
    const QString inTheTerminal = userInTheTerminal(windowManager, terminal);
    QVERIFY2(inTheTerminal.isEmpty(), qPrintable(inTheTerminal));
    RunProgressPanelWindow *panel = application.commandLinePanel();
    QVERIFY(panel);
    QList<xcb_keycode_t> typedInTheTerminal;

    std::unique_ptr<AnAgentsRequest> agent;
    QString notArranged;
    QString ourWindowHadTheKeyboard;
    bool questionAbove = false;
    application.lookAtTheQuestion = [&](QMessageBox *box) {
        if (!(windowManager.roundTrip()
              && QuillstemTest::waitUntil([&] { return windowManager.isMapped(windowOf(box)); }))) {
            notArranged = u"the question never came up"_qs;
            box->reject();
            return;
        }
        // The user types on in the terminal; an agent's run starts meanwhile, its panel maps.
        const QString typed = u"ls -la\rmake test\r"_qs;
        typeEvery(keyboard, typed, 120ms, [&](int sent) {
            if (sent == 2)
                agent = std::make_unique<AnAgentsRequest>(application.fixture.socketPath(),
                                                          QuillstemRequestedOperation::run,
                                                          application.configurationID());
            if (const QWindow *ours = windowManager.ourWindowWithTheKeyboard())
                ourWindowHadTheKeyboard
                        = ours->objectName() + u": "_qs + whereTheKeyboardIs(windowManager);
        });
        typedInTheTerminal += keysOf(keyboard, typed);
        if (!(agent && QuillstemTest::waitUntil([&] { return agent->answered(); })
              && agent->startedOperation())) {
            notArranged = u"the agent's run did not start: "_qs
                    + (agent ? agent->answer() : u"no request"_qs);
            box->reject();
            return;
        }
        if (!(windowManager.roundTrip() && QuillstemTest::waitUntil([&] {
                  return panel->isVisible() && windowManager.isMapped(windowOf(panel));
              }))) {
            notArranged = u"the agent's panel never came up"_qs;
            box->reject();
            return;
        }
        // The question stays above the panel that came under it.
        questionAbove = QuillstemTest::waitUntil(
                [&] { return windowManager.isAbove(windowOf(box), windowOf(panel)); });
        if (!questionAbove) {
            // A click on its Cancel would land on the panel.
            box->reject();
            return;
        }
        // The user answers it later, by a click.
        if (const std::optional<QPoint> cancel = centreOfButton(windowManager, box, u"Cancel"_qs))
            clickAtAPersonsPace(keyboard, *cancel);
        else
            box->reject();
    };
    keyboard.chord(XK_k);
    typedInTheTerminal += {keyboard.code(XK_Control_L), keyboard.code(XK_Shift_L)};
    QVERIFY(QuillstemTest::waitUntil([&] { return application.answers.size() == 1; }));
    QVERIFY2(notArranged.isEmpty(), qPrintable(notArranged));
    QVERIFY2(ourWindowHadTheKeyboard.isEmpty(), qPrintable(ourWindowHadTheKeyboard));
    QVERIFY(questionAbove);
    QCOMPARE(application.answers, QList<int>{ModalAlertResponse::secondButton});
    QVERIFY(windowManager.roundTrip());
    QVERIFY2(
            QuillstemTest::waitUntil([&] { return terminal.keysReceived() == typedInTheTerminal; }),
            qPrintable(QStringLiteral("the terminal got %1 keys of %2; %3")
                               .arg(terminal.keysReceived().size())
                               .arg(typedInTheTerminal.size())
                               .arg(whereTheKeyboardIs(windowManager))));
}

QS_REGISTER_TEST(TestSentKeysAct);

#include "tst_SentKeysAct.moc"
