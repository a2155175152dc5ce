/*
 * Checks that the application menu controller builds the expected menu model, and that the menu
 * bar turns that model into working Qt actions. Before each test, init makes a fresh bar and an
 * update controller with no updater behind it. It also makes a controller whose show and settings
 * callbacks only count their calls. The first tests read the MenuItem trees the controller
 * returns, flattened by describe into one string per item. The rest call install and then work
 * through the realized QMenuBar: they find actions by their visible text with findAction, trigger
 * them, or emit aboutToShow on the owning QMenu to check handlers, shortcuts and enabled states
 * against real widgets.
 */
#include "App/ApplicationMenuBar.h"
#include "App/ApplicationMenuController.h"
#include "App/StandardMenuActions.h"
#include "App/UpdateController.h"
#include "WidgetKit/KeyboardRouter.h"
#include "support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// One line per item: title | action | key | modifiers | target; separators as "---".
QStringList describe(const Menu &menu)
{
    QStringList lines;
    for (const MenuItem &item : menu.items) {
        if (item.isSeparator) {
            lines.append(QStringLiteral("---"));
            continue;
        }
        // Flags are listed in a fixed order of Command, Option, Shift, whatever order they were
        // set in. So with all three set they join as "Command+Option+Shift", and every expected
        // string uses that order.
        QStringList modifiers;
        if (item.modifiers.testFlag(MenuModifier::command))
            modifiers.append(QStringLiteral("Command"));
        if (item.modifiers.testFlag(MenuModifier::option))
            modifiers.append(QStringLiteral("Option"));
        if (item.modifiers.testFlag(MenuModifier::shift))
            modifiers.append(QStringLiteral("Shift"));
        // This table is indexed by the integer value of item.target, so its entries must stay in
        // the order of that enum's values. Index 2 prints as "application", index 3 as
        // "controller".
        static const char *targets[] = {"none", "first responder", "application", "controller"};
        // Empty fields keep their slot, so an item with no action and no key reads "Check for
        // Updates… |  |  | Command | none", with two spaces between the bars.
        lines.append(QStringList{item.title,
                                 item.action,
                                 item.keyEquivalent,
                                 modifiers.join(u'+'),
                                 QString::fromLatin1(targets[static_cast<int>(item.target)])}
                             .join(QStringLiteral(" | ")));
    }
    return lines;
}

// Searches every QAction under the bar recursively, so it finds items inside submenus as well as
// the top-level menu titles. It returns the first action whose text matches exactly, or nullptr if
// none does. Titles with an ellipsis must be passed with the same single character.
QAction *findAction(QMenuBar *bar, const QString &title)
{
    for (QAction *action : bar->findChildren<QAction *>()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

} // namespace

class TestApplicationMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void applicationMenu();
    void editAndWindowMenus();
    void installBuildsFourMenus();
    void ownItemsCallTheirFunctions();
    void checkForUpdatesWithoutUpdaterIsDisabled();
    void realizedShortcuts_data();
    void realizedShortcuts();
    void editItemsFollowTheFocusedField();
    void closeWindowClosesTheActiveWindow();
    void hideKeepsTheStatusItemAndShowAllTheWindowsAsTheyWere();

private:
    // Recreated by init before every test, and handed to the controller as a raw pointer.
    std::unique_ptr<ApplicationMenuBar> m_bar;
    std::unique_ptr<ApplicationMenuController> m_controller;
    // Built with nullopt and null pointers, so no updater stands behind it.
    // checkForUpdatesWithoutUpdaterIsDisabled relies on this to get a disabled item.
    std::unique_ptr<UpdateController> m_updates;
    // Count calls of the controller's show and settings callbacks. They are reset in init so each
    // test counts from zero.
    int m_shown = 0;
    int m_settings = 0;
};

void TestApplicationMenu::init()
{
    m_shown = 0;
    m_settings = 0;
    m_bar = std::make_unique<ApplicationMenuBar>();
    m_updates = std::make_unique<UpdateController>(std::nullopt, nullptr, nullptr);
    // The first two callbacks only bump the counters. The fourth lets the update controller
    // configure the Check for Updates item when the controller builds it.
    m_controller = std::make_unique<ApplicationMenuController>(
            m_bar.get(),
            [this] { ++m_shown; },
            [this] { ++m_settings; },
            [this](MenuItem &item) { m_updates->configureCheckForUpdatesMenuItem(item); });
}

void TestApplicationMenu::applicationMenu()
{
    // The top-level application item has no action of its own; it only carries the submenu.
    const MenuItem item = m_controller->makeApplicationMenuItem();
    QCOMPARE(item.title, QStringLiteral("Quillstem"));
    QVERIFY(item.action.isEmpty());
    QVERIFY(item.submenu);
    QCOMPARE(item.submenu->title, QStringLiteral("Quillstem"));
    QCOMPARE(describe(*item.submenu),
             QStringList({
                     QStringLiteral("About Quillstem | orderFrontStandardAboutPanel: |  | Command "
                                    "| application"),
                     QStringLiteral("Check for Updates… |  |  | Command | none"),
                     QStringLiteral("---"),
                     QStringLiteral("Show Quillstem | showQuillstem |  | Command | controller"),
                     QStringLiteral("Settings… | openSettings | , | Command | controller"),
                     QStringLiteral("---"),
                     QStringLiteral("Services |  |  | Command | none"),
                     QStringLiteral("---"),
                     QStringLiteral("Hide Quillstem | hide: | h | Command | application"),
                     QStringLiteral("Hide Others | hideOtherApplications: | h | Command+Option | "
                                    "application"),
                     QStringLiteral("Show All | unhideAllApplications: |  | Command | application"),
                     QStringLiteral("---"),
                     QStringLiteral("Quit Quillstem | terminate: | q | Command | application"),
             }));
    // The ellipses are one character each.
    QCOMPARE(item.submenu->items.at(1).title.size(), 18);
    // The length of 18 checked above adds up as Check 5, two spaces 2, for 3, Updates 7, ellipsis
    // 1, and that only works with a one-character ellipsis. Index 4 is Settings…, which must
    // likewise end in that single character rather than three dots.
    QCOMPARE(item.submenu->items.at(4).title.back(), QChar(0x2026));
    // Counting the two separators, index 6 is Services. The test expects it to carry an empty
    // submenu titled Services rather than an action.
    const MenuItem &services = item.submenu->items.at(6);
    QVERIFY(services.submenu);
    QCOMPARE(services.submenu->title, QStringLiteral("Services"));
    QVERIFY(services.submenu->items.isEmpty());
}

void TestApplicationMenu::editAndWindowMenus()
{
    // Top-level Edit and Window items have empty titles; only their submenus carry names.
    // installBuildsFourMenus shows that those submenu names are what the bar displays.
    const MenuItem edit = m_controller->makeEditMenuItem();
    QVERIFY(edit.title.isEmpty());
    QCOMPARE(edit.submenu->title, QStringLiteral("Edit"));
    QCOMPARE(describe(*edit.submenu),
             QStringList({
                     QStringLiteral("Undo | undo: | z | Command | first responder"),
                     QStringLiteral("Redo | redo: | z | Command+Shift | first responder"),
                     QStringLiteral("---"),
                     QStringLiteral("Cut | cut: | x | Command | first responder"),
                     QStringLiteral("Copy | copy: | c | Command | first responder"),
                     QStringLiteral("Paste | paste: | v | Command | first responder"),
                     QStringLiteral("Delete | delete: |  | Command | first responder"),
                     QStringLiteral("---"),
                     QStringLiteral("Select All | selectAll: | a | Command | first responder"),
             }));
    // Minimize and Zoom go to the first responder, while Bring All to Front goes to the
    // application.
    const MenuItem window = m_controller->makeWindowMenuItem();
    QVERIFY(window.title.isEmpty());
    QCOMPARE(window.submenu->title, QStringLiteral("Window"));
    QCOMPARE(describe(*window.submenu),
             QStringList({
                     QStringLiteral(
                             "Minimize | performMiniaturize: | m | Command | first responder"),
                     QStringLiteral("Zoom | performZoom: |  | Command | first responder"),
                     QStringLiteral("---"),
                     QStringLiteral(
                             "Bring All to Front | arrangeInFront: |  | Command | application"),
             }));
}

void TestApplicationMenu::installBuildsFourMenus()
{
    // install fills both the bar's mainMenu model and its realized QMenuBar; the rest of this test
    // compares the two.
    m_controller->install();
    const Menu &main = m_bar->mainMenu();
    QVERIFY(main.title.isEmpty());
    QStringList titles;
    // An item without a submenu is shown as "?", so it fails the comparison instead of
    // dereferencing a null submenu.
    for (const MenuItem &item : main.items)
        titles.append(item.submenu ? item.submenu->title : QStringLiteral("?"));
    QCOMPARE(titles,
             QStringList({QStringLiteral("Quillstem"),
                          QStringLiteral("File"),
                          QStringLiteral("Edit"),
                          QStringLiteral("Window")}));
    // The File menu holds exactly one item, Close Window.
    QCOMPARE(describe(*main.items.at(1).submenu),
             QStringList{QStringLiteral(
                     "Close Window | performClose: | w | Command | first responder")});
    QVERIFY(m_bar->servicesMenu());
    QCOMPARE(m_bar->servicesMenu()->title, QStringLiteral("Services"));
    QCOMPARE(m_bar->windowsMenu(), main.items.at(3).submenu);

    QStringList barTitles;
    // The realized top-level actions take their text from the submenu titles. So the bar must list
    // the same four names, even though the Edit and Window items are untitled.
    for (QAction *action : m_bar->menuBar()->actions())
        barTitles.append(action->text());
    QCOMPARE(barTitles, titles);
}

void TestApplicationMenu::ownItemsCallTheirFunctions()
{
    m_controller->install();
    // Triggering the realized actions must reach the controller's callbacks once each.
    findAction(m_bar->menuBar(), QStringLiteral("Show Quillstem"))->trigger();
    findAction(m_bar->menuBar(), QStringLiteral("Settings…"))->trigger();
    QCOMPARE(m_shown, 1);
    QCOMPARE(m_settings, 1);

    // The items' functions do nothing once the controller is gone.
    const MenuItem item = m_controller->makeApplicationMenuItem();
    // The item is copied out while the controller still exists. Calling the Settings… handler
    // (index 4) after the reset must leave m_settings at 1, so a handler must not reach a
    // destroyed controller.
    m_controller.reset();
    item.submenu->items.at(4).handler();
    QCOMPARE(m_settings, 1);
}

void TestApplicationMenu::checkForUpdatesWithoutUpdaterIsDisabled()
{
    m_controller->install();
    // Index 0 of the main menu is the application menu, and index 1 inside it is Check for
    // Updates…. With init's updater-less update controller, this item is built disabled.
    const MenuItem &check = m_bar->mainMenu().items.at(0).submenu->items.at(1);
    QCOMPARE(check.title, QStringLiteral("Check for Updates…"));
    QVERIFY(!check.isEnabled);
    QVERIFY(!ApplicationMenuBar::isEffectivelyEnabled(check, true));
    QAction *action = findAction(m_bar->menuBar(), QStringLiteral("Check for Updates…"));
    QVERIFY(action);
    QVERIFY(!action->isEnabled());
    // The other tests use aboutToShow to refresh enabled states. This item must still be disabled
    // after that refresh.
    Q_EMIT qobject_cast<QMenu *>(action->parent())->aboutToShow();
    QVERIFY(!action->isEnabled());
}

void TestApplicationMenu::realizedShortcuts_data()
{
    // Command maps to Qt::CTRL, Option to Qt::ALT and Shift to Qt::SHIFT. The "," key of Settings…
    // becomes Qt::Key_Comma, and an item with no key gets an empty sequence.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("settings") << QStringLiteral("Settings…")
                              << QKeySequence(Qt::CTRL | Qt::Key_Comma);
    QTest::newRow("hide") << QStringLiteral("Hide Quillstem") << QKeySequence(Qt::CTRL | Qt::Key_H);
    QTest::newRow("hide others") << QStringLiteral("Hide Others")
                                 << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H);
    QTest::newRow("redo") << QStringLiteral("Redo")
                          << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    QTest::newRow("close window") << QStringLiteral("Close Window")
                                  << QKeySequence(Qt::CTRL | Qt::Key_W);
    QTest::newRow("quit") << QStringLiteral("Quit Quillstem") << QKeySequence(Qt::CTRL | Qt::Key_Q);
    QTest::newRow("zoom has none") << QStringLiteral("Zoom") << QKeySequence();
}

void TestApplicationMenu::realizedShortcuts()
{
    QFETCH(QString, title);
    QFETCH(QKeySequence, shortcut);
    // init rebuilds everything per row, so each row installs its own menus.
    m_controller->install();
    QAction *action = findAction(m_bar->menuBar(), title);
    QVERIFY(action);
    QCOMPARE(action->shortcut(), shortcut);
}

void TestApplicationMenu::editItemsFollowTheFocusedField()
{
    m_controller->install();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new QLineEdit(&window);
    layout->addWidget(field);
    m_bar->attach(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    field->setFocus();
    // Activation and focus arrive through the event loop, so the test waits with QTRY_COMPARE
    // before asking what can be performed.
    QTRY_COMPARE(QApplication::focusWidget(), field);

    // canPerform answers for the focused field. An empty field has nothing to undo or copy, yet
    // paste is allowed; after typing "hello", undo becomes possible.
    QVERIFY(!StandardMenuActions::canPerform(QStringLiteral("undo:")));
    QVERIFY(!StandardMenuActions::canPerform(QStringLiteral("copy:")));
    QVERIFY(StandardMenuActions::canPerform(QStringLiteral("paste:")));
    QTest::keyClicks(field, QStringLiteral("hello"));
    QVERIFY(StandardMenuActions::canPerform(QStringLiteral("undo:")));

    // These menu actions act on the focused field. Select All selects all five characters, Delete
    // removes them, and Undo restores them.
    findAction(m_bar->menuBar(), QStringLiteral("Select All"))->trigger();
    QCOMPARE(field->selectedText(), QStringLiteral("hello"));
    findAction(m_bar->menuBar(), QStringLiteral("Delete"))->trigger();
    QCOMPARE(field->text(), QString());
    findAction(m_bar->menuBar(), QStringLiteral("Undo"))->trigger();
    QCOMPARE(field->text(), QStringLiteral("hello"));

    QAction *redo = findAction(m_bar->menuBar(), QStringLiteral("Redo"));
    // Redo is re-evaluated only when its menu is about to show, so the signal is emitted by hand
    // before each check. Making the field read-only must disable Redo, even though an undone edit
    // is still there.
    Q_EMIT qobject_cast<QMenu *>(redo->parent())->aboutToShow();
    QVERIFY(redo->isEnabled());
    field->setReadOnly(true);
    Q_EMIT qobject_cast<QMenu *>(redo->parent())->aboutToShow();
    QVERIFY(!redo->isEnabled());
}

void TestApplicationMenu::closeWindowClosesTheActiveWindow()
{
    m_controller->install();
    // Close Window may only report that it can act when some window is already active.
    QVERIFY(!StandardMenuActions::canPerform(QStringLiteral("performClose:"))
            || QApplication::activeWindow());
    QWidget window;
    window.show();
    QApplication::setActiveWindow(&window);
    QTRY_COMPARE(QApplication::activeWindow(), &window);
    // Close Window acts on the active window; the test checks only that the window is no longer
    // visible.
    findAction(m_bar->menuBar(), QStringLiteral("Close Window"))->trigger();
    QVERIFY(!window.isVisible());
}

// Hide puts our windows away and leaves the status item's own window in the tray: without it
// nothing would bring the application back. Show All brings back what Hide hid through the
// router: a panel told to take no keyboard before it hid comes back taking it, so that a click
// gives it the keys.
void TestApplicationMenu::hideKeepsTheStatusItemAndShowAllTheWindowsAsTheyWere()
{
    m_controller->install();
    QWidget statusItem;
    // This object name marks the widget as the tray icon's window, which Hide must leave visible.
    statusItem.setObjectName(QStringLiteral("QSystemTrayIconSys"));
    statusItem.show();
    // A desktop that reports nothing: the router decides the panel's keyboard itself.
    KeyboardRouter::instance()->setDesktop(KeyboardRouter::Desktop{});
    // The guard puts the router back to nullopt when the test ends, even when a QVERIFY returns
    // early, so later tests do not inherit the empty desktop.
    const auto trustQtAgain
            = qScopeGuard([] { KeyboardRouter::instance()->setDesktop(std::nullopt); });
    QWidget panel(nullptr, Qt::Tool);
    // Registered before show, so the panel's window comes up with Qt::WindowDoesNotAcceptFocus,
    // which the next check confirms.
    KeyboardRouter::instance()->comesWithoutKeyboard(&panel);
    panel.show();
    QVERIFY(panel.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));

    findAction(m_bar->menuBar(), QStringLiteral("Hide Quillstem"))->trigger();
    QVERIFY(!panel.isVisible());
    QVERIFY(statusItem.isVisible());

    findAction(m_bar->menuBar(), QStringLiteral("Show All"))->trigger();
    // Show All must bring the panel back with the no-focus flag cleared.
    QVERIFY(panel.isVisible());
    QVERIFY(!panel.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    panel.hide();
}

QS_REGISTER_TEST(TestApplicationMenu);
#include "tst_ApplicationMenu.moc"
