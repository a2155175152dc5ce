#include "WidgetKit/HeldKeysNotice.h"
#include "WidgetKit/KeyboardRouter.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <memory>

// Where the keyboard goes as our windows show and close, decided from what brought each up, on
// the offscreen platform (no desktop side): a window the user asked for takes the keyboard and
// gives it back to the window of ours they were in as it closes; one that came unprompted waits
// for a click, is pending until then and comes forward when asked for deliberately; a question is
// a floating panel's only when the user asked it from that panel.
class TestKeyboardRouter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aWindowTheUserAskedForTakesTheKeyboardAndGivesItBack();
    void anUnpromptedWindowWaitsAndComesForwardWhenAskedFor();
    void aQuestionIsAPanelsOnlyWhenAskedFromIt_data();
    void aQuestionIsAPanelsOnlyWhenAskedFromIt();
    void aWindowThatHoldsKeysSaysSoUntilTheClick();
    void theClickThatLetsKeysActLandsWhereItWasAimed_data();
    void theClickThatLetsKeysActLandsWhereItWasAimed();
    void aMenuThePressOpensHangsWhereItWasPressed();
    void aKeyActsAsTheKeyboardWasWhenItCame();
    void theWayBackIsTakenThoughTheKeyboardWentNowhereFirst_data();
    void theWayBackIsTakenThoughTheKeyboardWentNowhereFirst();
};

namespace {

std::unique_ptr<QWidget> window(const QString &name, Qt::WindowFlags flags = Qt::Window)
{
    auto made = std::make_unique<QWidget>(nullptr, flags);
    made->setObjectName(name);
    made->resize(200, 120);
    return made;
}

bool isActive(const QWidget *window)
{
    return QuillstemTest::waitUntil([window] { return QApplication::activeWindow() == window; });
}

// `window`, come unprompted, shows the line for a key typed at `field`, its content laid out
// below the line; true once it does.
bool holdsKeys(QWidget *window, QWidget *field)
{
    KeyboardRouter *router = KeyboardRouter::instance();
    {
        const KeyboardRouter::Summoned summoned(KeyboardRouter::Summons::unprompted);
        router->show(window);
    }
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    QTest::keyClick(field, Qt::Key_A);
    const HeldKeysNotice *notice = HeldKeysNotice::of(window);
    return notice && notice->isVisible() && QuillstemTest::waitUntil([&] {
               return !window->layout() || field->y() > notice->geometry().bottom();
           });
}

} // namespace

void TestKeyboardRouter::aWindowTheUserAskedForTakesTheKeyboardAndGivesItBack()
{
    KeyboardRouter *router = KeyboardRouter::instance();
    const auto typedIn = window(u"typedIn"_qs);
    typedIn->show();
    typedIn->activateWindow();
    QVERIFY(isActive(typedIn.get()));

    const auto asked = window(u"asked"_qs);
    router->show(asked.get());
    QVERIFY(isActive(asked.get()));
    QVERIFY(!router->mayTakeKeyboard(typedIn.get()));

    // Closed with the keyboard, it is given back where the user was; while that is under way,
    // only that window may take it.
    asked->hide();
    QVERIFY(router->mayTakeKeyboard(typedIn.get()));
    QVERIFY(!router->mayTakeKeyboard(asked.get()));
    QVERIFY(isActive(typedIn.get()));
    QVERIFY(router->mayTakeKeyboard(typedIn.get()));
}

void TestKeyboardRouter::anUnpromptedWindowWaitsAndComesForwardWhenAskedFor()
{
    KeyboardRouter *router = KeyboardRouter::instance();
    const auto typedIn = window(u"typedIn"_qs);
    typedIn->show();
    typedIn->activateWindow();
    QVERIFY(isActive(typedIn.get()));

    const auto unprompted = window(u"unprompted"_qs);
    {
        const KeyboardRouter::Summoned summoned(KeyboardRouter::Summons::unprompted);
        QCOMPARE(router->summons(), KeyboardRouter::Summons::unprompted);
        router->show(unprompted.get());
    }
    QCOMPARE(router->summons(), KeyboardRouter::Summons::user);
    QVERIFY(QTest::qWaitForWindowExposed(unprompted.get()));
    QVERIFY(unprompted->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QCOMPARE(router->pendingWindows(), QList<QWidget *>{unprompted.get()});
    // (The offscreen platform names any window it shows active; under a window manager it takes
    // no keyboard, and whatever keys reach it are dropped until it is clicked.)
    QVERIFY(!router->keysAct(unprompted.get()));

    // Asked for deliberately (the status item, the shortcut again): above, with the keyboard,
    // and keys act on it from then on.
    QVERIFY(router->bringPendingForward());
    QVERIFY(router->pendingWindows().isEmpty());
    QVERIFY(router->keysAct(unprompted.get()));
    QVERIFY(!unprompted->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(isActive(unprompted.get()));
    QVERIFY(!router->bringPendingForward());

    // Shown again by the user's own request, it takes the keyboard at once.
    unprompted->hide();
    QVERIFY(isActive(typedIn.get()));
    router->show(unprompted.get());
    QVERIFY(isActive(unprompted.get()));
    QVERIFY(router->pendingWindows().isEmpty());
}

void TestKeyboardRouter::aQuestionIsAPanelsOnlyWhenAskedFromIt_data()
{
    QTest::addColumn<bool>("askedFromThePanel");
    QTest::addColumn<KeyboardRouter::Summons>("summons");

    QTest::newRow("a click in the panel (Try Again)") << true << KeyboardRouter::Summons::user;
    QTest::newRow("a click in another window of ours (Run)")
            << false << KeyboardRouter::Summons::user;
    QTest::newRow("the status item, the panel clicked before")
            << true << KeyboardRouter::Summons::userElsewhere;
    QTest::newRow("the global shortcut, the panel clicked before")
            << true << KeyboardRouter::Summons::unprompted;
}

void TestKeyboardRouter::aQuestionIsAPanelsOnlyWhenAskedFromIt()
{
    QFETCH(bool, askedFromThePanel);
    QFETCH(KeyboardRouter::Summons, summons);
    KeyboardRouter *router = KeyboardRouter::instance();
    const auto other = window(u"configurationView"_qs);
    other->show();
    const auto panel = window(u"panel"_qs,
                              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()) && QTest::qWaitForWindowExposed(other.get()));
    QTest::mouseClick(askedFromThePanel ? panel.get() : other.get(), Qt::LeftButton);

    QMessageBox question;
    router->prepareModal(&question, summons);
    const bool thePanels = question.windowHandle()
            && question.windowHandle()->transientParent() == panel->windowHandle();
    QCOMPARE(thePanels, askedFromThePanel && summons == KeyboardRouter::Summons::user);
    QCOMPARE(!router->keysAct(&question), summons == KeyboardRouter::Summons::unprompted);
}

// A window that came unprompted drops the keys typed at it, and says so where the user looks, so
// that it never looks dead; the user's click takes the line away.
void TestKeyboardRouter::aWindowThatHoldsKeysSaysSoUntilTheClick()
{
    KeyboardRouter *router = KeyboardRouter::instance();
    // A desktop that says nothing of where the keyboard is: only the rule decides.
    router->setDesktop(KeyboardRouter::Desktop{});
    const auto trustQtAgain = qScopeGuard([router] { router->setDesktop(std::nullopt); });
    const auto waiting = window(u"waiting"_qs);
    auto *field = new QLineEdit(waiting.get());
    {
        const KeyboardRouter::Summoned summoned(KeyboardRouter::Summons::unprompted);
        router->show(waiting.get());
    }
    QVERIFY(QTest::qWaitForWindowExposed(waiting.get()));
    QVERIFY(!HeldKeysNotice::of(waiting.get()));

    QTest::keyClick(field, Qt::Key_A);
    QVERIFY(field->text().isEmpty());
    HeldKeysNotice *notice = HeldKeysNotice::of(waiting.get());
    QVERIFY(notice && notice->isVisible());
    QVERIFY(!notice->text().isEmpty());
    // Clicks go through it to the window.
    QVERIFY(notice->testAttribute(Qt::WA_TransparentForMouseEvents));

    router->notePress(true);
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(!HeldKeysNotice::of(waiting.get()));
}

void TestKeyboardRouter::theClickThatLetsKeysActLandsWhereItWasAimed_data()
{
    QTest::addColumn<bool>("laidOut"); // the line makes room above the content, or lies over it
    QTest::addColumn<int>("clicks");

    QTest::newRow("a window that makes room for the line") << true << 1;
    QTest::newRow("a window that makes room for the line, clicked twice in a row") << true << 2;
    QTest::newRow("a window that lays nothing out") << false << 1;
}

// The user clicks a held window's button to let keys act there: the press and the release reach
// the window where the pointer is, as a window system delivers them, and the button under the
// pointer at the press is the one clicked, however the line goes.
void TestKeyboardRouter::theClickThatLetsKeysActLandsWhereItWasAimed()
{
    QFETCH(bool, laidOut);
    QFETCH(int, clicks);
    KeyboardRouter *router = KeyboardRouter::instance();
    router->setDesktop(KeyboardRouter::Desktop{});
    const auto trustQtAgain = qScopeGuard([router] { router->setDesktop(std::nullopt); });
    // A second click is part of the first while it comes within the double-click interval; a
    // long one keeps a loaded machine from splitting the two.
    QStyleHints *hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    if (clicks > 1)
        hints->setMouseDoubleClickInterval(1500);
    const auto restoreInterval = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });

    const auto waiting = window(u"waiting"_qs);
    auto *field = new QLineEdit(waiting.get());
    auto *choose = new QPushButton(u"Choose\u2026"_qs, waiting.get());
    choose->setObjectName(u"chooseButton"_qs);
    if (laidOut) {
        auto *layout = new QVBoxLayout(waiting.get());
        layout->addWidget(field);
        layout->addWidget(choose);
        layout->addStretch();
    } else {
        choose->move(40, 40);
    }
    const QMargins margins = waiting->contentsMargins();
    QVERIFY(holdsKeys(waiting.get(), field));
    auto *button = waiting->findChild<QPushButton *>(u"chooseButton"_qs);
    QVERIFY(button);

    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QWindow *handle = waiting->windowHandle();
    const QPoint aimedAt = button->mapTo(waiting.get(), button->rect().center());
    const QPoint placed = button->mapTo(waiting.get(), QPoint());
    for (int click = 1; click <= clicks; ++click) {
        router->notePress(true);
        QTest::mousePress(handle, Qt::LeftButton, {}, aimedAt);
        QCOMPARE(button->mapTo(waiting.get(), QPoint()), placed);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, aimedAt);
        QCOMPARE(clicked.count(), click);
    }
    // The line goes once the click is over, and the content takes its place again.
    QTRY_VERIFY(!HeldKeysNotice::of(waiting.get()));
    QTRY_COMPARE(waiting->contentsMargins(), margins);
    QCOMPARE(clicked.count(), clicks);
}

// The press opens a menu (the configuration window's menu bar): the content stays where the menu
// hangs from until the menu closes, however long after the click that is.
void TestKeyboardRouter::aMenuThePressOpensHangsWhereItWasPressed()
{
    KeyboardRouter *router = KeyboardRouter::instance();
    router->setDesktop(KeyboardRouter::Desktop{});
    const auto trustQtAgain = qScopeGuard([router] { router->setDesktop(std::nullopt); });
    // No second click to wait for: only the open menu keeps the content where it is.
    QStyleHints *hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(0);
    const auto restoreInterval = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });

    const auto waiting = window(u"waiting"_qs);
    auto *layout = new QVBoxLayout(waiting.get());
    auto *menuBar = new QMenuBar(waiting.get());
    menuBar->setObjectName(u"applicationMenuBar"_qs);
    layout->setMenuBar(menuBar);
    QMenu *file = menuBar->addMenu(u"File"_qs);
    QAction *open = file->addAction(u"Open\u2026"_qs);
    auto *field = new QLineEdit(waiting.get());
    layout->addWidget(field);
    layout->addStretch();
    const QMargins margins = waiting->contentsMargins();
    QVERIFY(holdsKeys(waiting.get(), field));

    auto *bar = waiting->findChild<QMenuBar *>(u"applicationMenuBar"_qs);
    QVERIFY(bar);
    QSignalSpy chosen(open, &QAction::triggered);
    const QPoint placed = bar->mapTo(waiting.get(), QPoint());
    const QPoint aimedAt
            = bar->mapTo(waiting.get(), bar->actionGeometry(file->menuAction()).center());
    router->notePress(true);
    QTest::mousePress(waiting->windowHandle(), Qt::LeftButton, {}, aimedAt);
    QTest::mouseRelease(waiting->windowHandle(), Qt::LeftButton, {}, aimedAt);
    QTRY_VERIFY(file->isVisible());
    QApplication::processEvents();
    QCOMPARE(bar->mapTo(waiting.get(), QPoint()), placed);
    QVERIFY(HeldKeysNotice::of(waiting.get()));

    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(open).center());
    QCOMPARE(chosen.count(), 1);
    QTRY_VERIFY(!HeldKeysNotice::of(waiting.get()));
    QTRY_COMPARE(waiting->contentsMargins(), margins);
}

// The desktop delivers a key to the window the user types in, and with it the focus change to a
// window the key opened; Qt delivers the key after the focus change has been heard.
void TestKeyboardRouter::aKeyActsAsTheKeyboardWasWhenItCame()
{
    KeyboardRouter *router = KeyboardRouter::instance();
    router->setDesktop(KeyboardRouter::Desktop{});
    const auto trustQtAgain = qScopeGuard([router] { router->setDesktop(std::nullopt); });
    const auto typedIn = window(u"typedIn"_qs);
    auto *field = new QLineEdit(typedIn.get());
    router->show(typedIn.get());
    QVERIFY(QTest::qWaitForWindowExposed(typedIn.get()));
    router->keyboardMovedToOurs(typedIn.get());
    QVERIFY(router->keysAct(typedIn.get()));
    field->setFocus();

    // As Qt delivers it: to the window, which hands it to the widget with the focus.
    const auto typeA = [&](quint64 time) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_qs);
        press.setTimestamp(time);
        QApplication::sendEvent(typedIn->windowHandle(), &press);
    };
    router->keyArrived(typedIn.get(), true, 1000);
    router->keyboardMovedToForeign(0x100);
    QVERIFY(!router->keysAct(typedIn.get()));
    typeA(1000);
    QCOMPARE(field->text(), u"a"_qs);
    // A key that came after the keyboard left does nothing, heard as it came or not.
    router->keyArrived(typedIn.get(), true, 1001);
    typeA(1001);
    typeA(1002);
    QCOMPARE(field->text(), u"a"_qs);
}

void TestKeyboardRouter::theWayBackIsTakenThoughTheKeyboardWentNowhereFirst_data()
{
    QTest::addColumn<bool>("fromAnotherProgram");
    QTest::newRow("to the window of ours the user was in") << false;
    QTest::newRow("to the other program's window the user was in") << true;
}

// A question the user answered closes, and the desktop says the keyboard went nowhere before the
// way back is carried out (a window manager that leaves the choice to the application): the way
// back is taken all the same, and a window of ours it leads to acts on keys as it lands.
void TestKeyboardRouter::theWayBackIsTakenThoughTheKeyboardWentNowhereFirst()
{
    QFETCH(bool, fromAnotherProgram);
    constexpr quintptr terminal = 0x100;
    KeyboardRouter *router = KeyboardRouter::instance();
    QList<QWidget *> asked;
    QList<quintptr> givenBack;
    KeyboardRouter::Desktop desktop;
    desktop.giveKeyboardDeliberately = [&asked](QWidget *window) {
        asked.append(window);
    };
    desktop.giveKeyboardToForeignWindow = [&givenBack](quintptr window) {
        givenBack.append(window);
        return true;
    };
    router->setDesktop(desktop);
    const auto trustQtAgain = qScopeGuard([router] { router->setDesktop(std::nullopt); });
    const auto typedIn = window(u"typedIn"_qs);
    if (fromAnotherProgram) {
        router->keyboardMovedToForeign(terminal);
    } else {
        router->show(typedIn.get());
        QVERIFY(QTest::qWaitForWindowExposed(typedIn.get()));
        router->keyboardMovedToOurs(typedIn.get());
        QVERIFY(router->keysAct(typedIn.get()));
    }
    const auto question = window(u"question"_qs);
    router->show(question.get());
    QVERIFY(QTest::qWaitForWindowExposed(question.get()));
    router->keyboardMovedToOurs(question.get());
    QVERIFY(router->keysAct(question.get()));
    asked.clear();

    question->hide();
    router->keyboardMovedToNothing();
    if (fromAnotherProgram) {
        QTRY_COMPARE(givenBack, QList<quintptr>{terminal});
        router->foreignWindowGone(terminal);
        return;
    }
    QTRY_COMPARE(asked, QList<QWidget *>{typedIn.get()});
    router->keyboardMovedToOurs(typedIn.get());
    QVERIFY(router->keysAct(typedIn.get()));
}

QS_REGISTER_TEST(TestKeyboardRouter);

#include "tst_KeyboardRouter.moc"
