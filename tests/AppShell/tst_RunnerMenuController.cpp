/*
 * Tests RunnerMenuController, RunnerMenuHeaderPresentation and RunnerMenuRealization. The
 * controller keeps the state given to it by setState and builds a plain Menu value from that state
 * in makeMenu. The Menu's items carry titles, enabled and checked flags, tooltips, key
 * equivalents, submenus and handlers that call the Actions passed in. RunnerMenuRealization::fill
 * then turns a built menu into a QMenu: a header widget for the status menu, a plain title for the
 * Dock menu. The tests compare a one-line text form of each menu, call every handler, and check
 * that the header shortens long names at a word and stays readable under a dark palette.
 */
#include "App/RunnerMenuController.h"
#include "App/RunnerMenuHeaderView.h"
#include "App/RunnerMenuRealization.h"
#include "Look/Palette.h"
#include "support/ConfigurationFixtures.h"
#include "support/ContrastAudit.h"
#include "support/DarkPalette.h"
#include "support/Gallery.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTest>
#include <QWidgetAction>

using namespace ConfigurationFixtures;

namespace {

// "Title" for an enabled item, "(Title)" for a disabled one, "-" for a separator, "✓" before a
// checked one; a submenu's items follow in brackets.
QString describe(const Menu &menu)
{
    QStringList parts;
    for (const MenuItem &item : menu.items) {
        if (item.isSeparator) {
            parts << QStringLiteral("-");
            continue;
        }
        // The check mark goes before the title, and the parentheses wrap both, so a checked
        // disabled item reads "(✓Broken)", as in the "unrunnable" row.
        QString text = (item.isChecked ? QStringLiteral("\u2713") : QString()) + item.title;
        if (!item.isEnabled)
            text = u'(' + text + u')';
        // Nested items are described recursively inside brackets, for example
        // "Configurations[✓App]".
        if (item.submenu)
            text += u'[' + describe(*item.submenu) + u']';
        parts << text;
    }
    // Separators show as "-" between '|' joins, so the top of a menu reads like "(App)|-|Run".
    return parts.join(u'|');
}

// Searches only the top-level items, not submenus, and returns the first exact title match or
// null; some callers dereference the result without checking it.
const MenuItem *find(const Menu &menu, const QString &title)
{
    for (const MenuItem &item : menu.items) {
        if (item.title == title)
            return &item;
    }
    return nullptr;
}

} // namespace

class TestRunnerMenuController : public QObject
{
    Q_OBJECT

private:
    // Handler names in the order they were called, and ids passed to selectConfiguration; init()
    // clears both before each test function.
    QStringList m_calls;
    QList<QUuid> m_selections;

    // Each action only records its own name, so a test can check which action each menu item
    // reaches and in what order.
    RunnerMenuController::Actions actions()
    {
        RunnerMenuController::Actions actions;
        const auto record = [this](const QString &name) {
            return [this, name] {
                m_calls << name;
            };
        };
        actions.run = record("run");
        actions.forceStop = record("forceStop");
        actions.configure = record("configure");
        actions.showLog = record("showLog");
        actions.openInXcode = record("openInXcode");
        actions.settings = record("settings");
        actions.quit = record("quit");
        // Disables the update item and clears its target, which is why every expected menu shows
        // "(Check for Updates…)".
        actions.configureCheckForUpdatesMenuItem = [](MenuItem &item) {
            item.isEnabled = false;
            item.target = MenuItemTarget::none;
        };
        actions.selectConfiguration = [this](const QUuid &id) {
            m_selections << id;
        };
        return actions;
    }

private Q_SLOTS:
    void init();
    void menus_data();
    void menus();
    void headers_data();
    void headers();
    void unusableConfigurationItem();
    void itemsCallTheirOneFunction();
    void choosingAConfigurationUsesTheIdOfItsMenu();
    void statusMenuShowsTheHeaderView();
    void headerTextsEndAfterAWholeWord();
    void headerReadsInTheDarkMenu();
};

void TestRunnerMenuController::init()
{
    m_calls.clear();
    m_selections.clear();
}

void TestRunnerMenuController::menus_data()
{
    QTest::addColumn<RunnerActivity>("activity");
    QTest::addColumn<int>(
            "configurations"); // 0: none; 1: one runnable active; 2: one unusable active
    QTest::addColumn<bool>("hasLog");
    QTest::addColumn<bool>("forDock");
    QTest::addColumn<QString>("expected");

    // The tail ends every expected menu; quit is added only to the rows where forDock is false.
    const QString tail = QStringLiteral("|-|(Check for Updates…)|Settings…");
    const QString quit = QStringLiteral("|-|Quit Quillstem");
    QTest::newRow("idle, nothing saved")
            << RunnerActivity::idle() << 0 << false << false
            << "(No Active Configuration)|-|(Run)|-|Configurations[(No Configurations)]"
               "|Configure…|(Show Last Build Log)|(Open in Xcode)"
                    + tail + quit;
    QTest::newRow("idle, runnable, log")
            << RunnerActivity::idle() << 1 << true << false
            << "(App)|-|Run|-|Configurations[✓App]|Configure…|Show Last Build Log"
               "|Open in Xcode"
                    + tail + quit;
    // A placeholder destination makes the active configuration unusable: Run stays disabled even
    // when idle, and its checked entry is disabled too.
    QTest::newRow("unrunnable")
            << RunnerActivity::idle() << 2 << false << false
            << "(Broken)|-|(Run)|-|Configurations[(✓Broken)]|Configure…|(Show Last Build Log)"
               "|Open in Xcode"
                    + tail + quit;
    // While building, Run is replaced by Stop and Force Stop; the "stopping" row disables Stop but
    // keeps Force Stop enabled.
    QTest::newRow("building")
            << RunnerActivity::building() << 1 << true << false
            << "(App)|-|Stop|Force Stop|-|Configurations[✓App]|Configure…|Show Last Build Log"
               "|Open in Xcode"
                    + tail + quit;
    QTest::newRow("stopping")
            << RunnerActivity::stopping() << 1 << false << false
            << "(App)|-|(Stop)|Force Stop|-|Configurations[✓App]|Configure…|(Show Last Build Log)"
               "|Open in Xcode"
                    + tail + quit;
    // A failed activity counts as not busy, so Run comes back in place of Stop.
    QTest::newRow("failed is not busy")
            << RunnerActivity::failed("boom") << 1 << true << false
            << "(App)|-|Run|-|Configurations[✓App]|Configure…|Show Last Build Log"
               "|Open in Xcode"
                    + tail + quit;
    // Dock rows have the same items but no Quit.
    QTest::newRow("Dock, building")
            << RunnerActivity::building() << 1 << true << true
            << "(App)|-|Stop|Force Stop|-|Configurations[✓App]|Configure…|Show Last Build Log"
               "|Open in Xcode"
                    + tail;
    QTest::newRow("Dock, nothing saved")
            << RunnerActivity::idle() << 0 << false << true
            << "(No Active Configuration)|-|(Run)|-|Configurations[(No Configurations)]"
               "|Configure…|(Show Last Build Log)|(Open in Xcode)"
                    + tail;
}

void TestRunnerMenuController::menus()
{
    QFETCH(RunnerActivity, activity);
    QFETCH(int, configurations);
    QFETCH(bool, hasLog);
    QFETCH(bool, forDock);
    QFETCH(QString, expected);

    RunnerMenuController controller(actions());
    ConfigurationList saved;
    if (configurations == 1)
        saved.append(configuration("App"));
    if (configurations == 2)
        saved.append(configuration("Broken", placeholder()));
    // The active id is the first saved configuration's id, or none when nothing is saved.
    controller.setState(activity,
                        saved,
                        saved.isEmpty() ? std::nullopt : std::optional<QUuid>(saved.first().id),
                        hasLog);

    const RunnerMenuController::BuiltMenu built = controller.makeMenu(forDock);
    QCOMPARE(describe(built.menu), expected);
    // Automatic enabling must be off, so each item's own isEnabled flag decides.
    QVERIFY(!built.menu.autoenablesItems);
    // Only the status menu gets a header view; the Dock menu gets none.
    QCOMPARE(built.headerView.has_value(), !forDock);
    const MenuItem *settings = find(built.menu, QStringLiteral("Settings…"));
    QVERIFY(settings);
    QCOMPARE(settings->keyEquivalent, QStringLiteral(","));
    // Quit exists only in the status menu, so find would return null for the Dock.
    if (!forDock)
        QCOMPARE(find(built.menu, QStringLiteral("Quit Quillstem"))->keyEquivalent,
                 QStringLiteral("q"));
}

void TestRunnerMenuController::headers_data()
{
    QTest::addColumn<int>("configurations");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("symbol");

    QTest::newRow("nothing active") << 0 << "No Active Configuration"
                                    << "Choose a configuration to get started"
                                    << "square.dashed";
    QTest::newRow("simulator") << 1 << "App"
                               << "Active configuration"
                               << "iphone";
    // Value 3 selects a configuration with a mac() destination, which gets a different symbol from
    // the default one.
    QTest::newRow("this Mac") << 3 << "Mac App"
                              << "Active configuration"
                              << "laptopcomputer";
    QTest::newRow("unusable") << 2 << "Broken"
                              << "Destination unavailable"
                              << "exclamationmark.triangle";
}

void TestRunnerMenuController::headers()
{
    QFETCH(int, configurations);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, symbol);

    std::optional<RunnerConfiguration> active;
    if (configurations == 1)
        active = configuration("App");
    if (configurations == 2)
        active = configuration("Broken", placeholder());
    if (configurations == 3)
        active = configuration("Mac App", mac());
    const RunnerMenuHeaderPresentation presentation = RunnerMenuHeaderPresentation::make(active);
    QCOMPARE(presentation.title, title);
    QCOMPARE(presentation.subtitle, subtitle);
    QCOMPARE(presentation.systemImageName, symbol);
    // The label joins the title and the lowercased subtitle, for example "App" and "Active
    // configuration" give "App, active configuration".
    QCOMPARE(presentation.accessibilityLabel(), title + QStringLiteral(", ") + subtitle.toLower());
}

void TestRunnerMenuController::unusableConfigurationItem()
{
    RunnerMenuController controller(actions());
    RunnerConfiguration reasoned = configuration("Deleted", simulator("SIM-9"));
    // An ineligible destination with a reason gives a disabled entry whose tooltip is that reason.
    reasoned.destination.isEligible = false;
    reasoned.destination.ineligibilityReason = QStringLiteral("This simulator was deleted.");
    // A placeholder with no stated reason gets the generic replacement tooltip; being the active
    // one, it is also checked.
    const RunnerConfiguration generic = configuration("Generic", placeholder());
    const RunnerConfiguration fine = configuration("Fine");
    controller.setState(RunnerActivity::idle(), {reasoned, generic, fine}, generic.id, false);

    const MenuItem holder = controller.makeConfigurationsMenuItem();
    QVERIFY(holder.submenu);
    const QList<MenuItem> &items = holder.submenu->items;
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0].toolTip, QStringLiteral("This simulator was deleted."));
    QVERIFY(!items[0].isEnabled);
    QCOMPARE(items[1].toolTip,
             QStringLiteral("Choose a replacement for this unavailable destination."));
    QVERIFY(items[1].isChecked);
    QVERIFY(items[2].isEnabled);
    QVERIFY(items[2].toolTip.isEmpty());
    QVERIFY(!items[2].isChecked);
}

void TestRunnerMenuController::itemsCallTheirOneFunction()
{
    RunnerMenuController controller(actions());
    const RunnerConfiguration app = configuration("App");
    controller.setState(RunnerActivity::building(), {app}, app.id, true);
    const Menu menu = controller.makeMenu(false).menu;
    // While building, the "Stop" item reaches the run action, so the first recorded call is "run".
    for (const char *title : {"Stop",
                              "Force Stop",
                              "Configure…",
                              "Show Last Build Log",
                              "Open in Xcode",
                              "Settings…",
                              "Quit Quillstem"}) {
        const MenuItem *item = find(menu, QString::fromUtf8(title));
        QVERIFY2(item && item->handler, title);
        item->handler();
    }
    QCOMPARE(m_calls,
             (QStringList{"run",
                          "forceStop",
                          "configure",
                          "showLog",
                          "openInXcode",
                          "settings",
                          "quit"}));
}

void TestRunnerMenuController::choosingAConfigurationUsesTheIdOfItsMenu()
{
    RunnerMenuController controller(actions());
    const RunnerConfiguration first = configuration("First");
    const RunnerConfiguration second = configuration("Second");
    controller.setState(RunnerActivity::idle(), {first, second}, first.id, false);
    const Menu menu = controller.makeMenu(false).menu;

    // The list changes while the menu is open.
    controller.setState(RunnerActivity::idle(), {configuration("Other")}, std::nullopt, false);
    // The handler keeps the id of the configuration it was built for, so even after the list was
    // replaced it selects second.id.
    find(menu, QStringLiteral("Configurations"))->submenu->items.at(1).handler();
    QCOMPARE(m_selections, QList<QUuid>{second.id});
}

void TestRunnerMenuController::statusMenuShowsTheHeaderView()
{
    RunnerMenuController controller(actions());
    RunnerConfiguration app = configuration("App");
    controller.setState(RunnerActivity::idle(), {app}, app.id, false);

    QMenu menu;
    // fill puts the header first, as a QWidgetAction whose default widget is the header view.
    RunnerMenuRealization::fill(&menu, controller.makeMenu(false));
    auto *header = qobject_cast<QWidgetAction *>(menu.actions().constFirst());
    QVERIFY(header);
    auto *view = qobject_cast<RunnerMenuHeaderView *>(header->defaultWidget());
    QVERIFY(view);
    // The header view has a fixed 280 by 58 size.
    QCOMPARE(view->size(), QSize(280, 58));
    QCOMPARE(view->accessibleName(), QStringLiteral("App, active configuration"));
    QCOMPARE(view->findChild<QLabel *>(QStringLiteral("runnerMenuHeaderTitle"))->text(),
             QStringLiteral("App"));
    QVERIFY(!view->findChild<QLabel *>(QStringLiteral("runnerMenuHeaderIcon"))->pixmap().isNull());

    QAction *configurations = nullptr;
    // The last action that has a submenu is kept; the Configurations item is the only one here
    // with a submenu.
    for (QAction *action : menu.actions()) {
        if (action->menu())
            configurations = action;
    }
    QVERIFY(configurations);
    QAction *item = configurations->menu()->actions().constFirst();
    QVERIFY(item->isCheckable() && item->isChecked());

    // Built again at the next opening: nothing of the previous one is left.
    RunnerMenuRealization::fill(&menu, controller.makeMenu(false));
    // After a second fill there is exactly one direct child QMenu, so filling again does not pile
    // up submenus from earlier builds.
    QCOMPARE(menu.findChildren<QMenu *>(Qt::FindDirectChildrenOnly).size(), 1);

    // The Dock menu has a plain title and no Quit.
    QMenu dock;
    RunnerMenuRealization::fill(&dock, controller.makeMenu(true));
    // The Dock menu's first action is a plain disabled action holding the configuration name, not
    // a widget.
    QVERIFY(!qobject_cast<QWidgetAction *>(dock.actions().constFirst()));
    QCOMPARE(dock.actions().constFirst()->text(), QStringLiteral("App"));
    QVERIFY(!dock.actions().constFirst()->isEnabled());
}

void TestRunnerMenuController::headerTextsEndAfterAWholeWord()
{
    const QString title = QStringLiteral(
            "Nightly build of the sample application for the newest iPhone simulator");
    RunnerMenuController controller(actions());
    RunnerConfiguration app = configuration(title);
    controller.setState(RunnerActivity::idle(), {app}, app.id, false);

    const RunnerMenuController::BuiltMenu built = controller.makeMenu(false);
    RunnerMenuHeaderView view(*built.headerView);
    const QPixmap drawn = view.grab(); // lays the labels out
    if (const QString folder = QuillstemTest::galleryFolder(); !folder.isEmpty())
        drawn.save(folder + QStringLiteral("/menu-header-long-name.png"));
    const auto *label = view.findChild<QLabel *>(QStringLiteral("runnerMenuHeaderTitle"));
    const QString shown = label->text();
    // The shown text must end with an ellipsis.
    QVERIFY2(shown.endsWith(QStringLiteral("\u2026")), qPrintable(shown));
    // The kept part must be a prefix of the title that ends just before a space; for example
    // "Nightly build of the" is 20 characters, and title.at(20) is ' '.
    const QString kept = shown.chopped(1);
    QVERIFY(!kept.isEmpty());
    QVERIFY(title.startsWith(kept));
    QCOMPARE(title.at(kept.size()), QLatin1Char(' '));
    // The shortened text must fit in the label's width.
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->width());
    // The accessible name keeps the full title even though the label shows a shortened one.
    QCOMPARE(view.accessibleName(), title + QStringLiteral(", active configuration"));
}

// The desktop is dark when the status menu opens: the header's subtitle reads as text does and
// its symbol stands out from its tile, on the menu the style draws.
void TestRunnerMenuController::headerReadsInTheDarkMenu()
{
    // Saved so it can be restored before the checks; a failing QVERIFY returns at once and would
    // otherwise leave the dark palette for later tests.
    const QPalette light = QApplication::palette();
    // The dark palette of the desktops whose menus take the window's grey: a lighter grey
    // than our windows' own dark one, which leaves a faint label less room.
    QPalette dark = QuillstemTest::darkPalette(QApplication::style()->standardPalette());
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::Base, QColor(53, 53, 53));
    // The application palette is set to Palette::readable of the dark palette, so the header is
    // measured with the same adjustment applied.
    QApplication::setPalette(Palette::readable(dark));
    RunnerMenuController controller(actions());
    RunnerConfiguration app = configuration("App");
    controller.setState(RunnerActivity::idle(), {app}, app.id, false);
    QMenu menu;
    RunnerMenuRealization::fill(&menu, controller.makeMenu(false));
    // Showing the menu and processing events lays out and paints it before the contrast audit
    // measures it.
    menu.show();
    QApplication::processEvents();
    const QuillstemTest::ContrastReport report
            = QuillstemTest::ContrastAudit::measure(&menu, QStringLiteral("dark"));
    // Hidden and restored before any check, so a failed check cannot leave the menu shown or the
    // palette dark.
    menu.hide();
    QApplication::setPalette(light);
    auto *subtitle = menu.findChild<QLabel *>(QStringLiteral("runnerMenuHeaderSubtitle"));
    QVERIFY(subtitle);
    QCOMPARE(subtitle->text(), QStringLiteral("Active configuration"));
    // More than one text and at least one symbol must have been measured, so the header was really
    // part of the audit.
    QVERIFY(report.texts > 1);
    QVERIFY(report.symbols > 0);
    // The menu's disabled items are greyed by the style, as disabled controls may be.
    for (const QuillstemTest::ContrastShortfall &shortfall : report.shortfalls)
        QVERIFY2(!shortfall.where.contains(QStringLiteral("runnerMenuHeader")),
                 qPrintable(shortfall.description()));
}

QS_REGISTER_TEST(TestRunnerMenuController);
#include "tst_RunnerMenuController.moc"
