#include "App/ReadableApplicationPalette.h"
#include "App/RunnerMenuController.h"
#include "App/RunnerMenuRealization.h"
#include "DesktopTheme.h"
#include "support/ConfigurationFixtures.h"
#include "support/CoroutineTest.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>

// The status menu open on the desktop: the keys move between the items that do something, and
// a switch of the desktop's colour scheme shows in it at once.
class TestStatusMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theKeysPassTheHeaderBy();
    void theHeaderFollowsASwitchWhileOpen();
};

namespace {

// The status menu of an idle application with one configuration, open.
struct OpenMenu
{
    RunnerMenuController controller{[] {
        RunnerMenuController::Actions actions;
        actions.configureCheckForUpdatesMenuItem = [](MenuItem &item) {
            item.isEnabled = false;
            item.target = MenuItemTarget::none;
        };
        return actions;
    }()};
    QMenu menu;

    OpenMenu()
    {
        const RunnerConfiguration app = ConfigurationFixtures::configuration("App");
        controller.setState(RunnerActivity::idle(), {app}, app.id, false);
        RunnerMenuRealization::fill(&menu, controller.makeMenu(false));
        menu.popup(QPoint(100, 100));
    }

    QAction *header() const { return menu.actions().constFirst(); }
    // The first item below the header that does something.
    QAction *firstItem() const
    {
        for (QAction *action : menu.actions().mid(1)) {
            if (action->isEnabled() && !action->isSeparator())
                return action;
        }
        return nullptr;
    }
};

} // namespace

void TestStatusMenu::theKeysPassTheHeaderBy()
{
    OpenMenu open;
    QVERIFY(QTest::qWaitForWindowExposed(&open.menu));
    QVERIFY(qobject_cast<QWidgetAction *>(open.header()));
    QVERIFY(open.firstItem());

    QTest::keyClick(&open.menu, Qt::Key_Down);
    QCOMPARE(open.menu.activeAction(), open.firstItem());
    // Up from the first item goes round to the last, never to the header.
    QTest::keyClick(&open.menu, Qt::Key_Up);
    QVERIFY(open.menu.activeAction() != open.header());
    QTest::keyClick(&open.menu, Qt::Key_Down);
    QCOMPARE(open.menu.activeAction(), open.firstItem());
}

void TestStatusMenu::theHeaderFollowsASwitchWhileOpen()
{
    const ReadableApplicationPalette palette;
    OpenMenu open;
    QVERIFY(QTest::qWaitForWindowExposed(&open.menu));
    auto *subtitle = open.menu.findChild<QLabel *>(QStringLiteral("runnerMenuHeaderSubtitle"));
    auto *icon = open.menu.findChild<QLabel *>(QStringLiteral("runnerMenuHeaderIcon"));
    QVERIFY(subtitle && icon);
    const QColor lightSubtitle = subtitle->palette().color(QPalette::WindowText);
    const QImage lightIcon = icon->pixmap().toImage();

    QVERIFY(QuillstemTest::switchScheme("dark"));
    const bool followed = QuillstemTest::waitUntil(
            [&] { return subtitle->palette().color(QPalette::WindowText) != lightSubtitle; });
    const bool redrawn
            = QuillstemTest::waitUntil([&] { return icon->pixmap().toImage() != lightIcon; });
    // Light again for the tests after this one, whatever this one found.
    QVERIFY(QuillstemTest::switchScheme("light"));
    QVERIFY(QuillstemTest::waitUntil(
            [&] { return subtitle->palette().color(QPalette::WindowText) == lightSubtitle; }));
    QVERIFY2(followed, "the subtitle kept the light scheme's colour");
    QVERIFY2(redrawn, "the symbol kept the light scheme's colour");
}

QS_REGISTER_TEST(TestStatusMenu);

#include "tst_StatusMenu.moc"
