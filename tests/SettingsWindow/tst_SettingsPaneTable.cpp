/*
 * Checks the table of settings panes. The order in which entries are set becomes the sidebar's
 * section and item order, each entry's builder makes the widget shown when its id is selected, and
 * replacing an entry keeps its place. Helpers build sidebar items and label panes whose object
 * name reveals which builder made them, and flatten sections into section/item strings for
 * comparison. Window tests build a controller from a fixture's models, optionally with a custom
 * table, show the window, and then drive selection through its split view.
 */
#include "SettingsWindowFixture.h"
#include "Views/Settings/SettingsPaneTable.h"
#include "Views/Settings/SettingsWindowController.h"
#include "WidgetKit/SidebarSplitView.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace {

SidebarItem item(const QString &id)
{
    // Builds an item whose id also serves as its title, with a gear symbol. Only the id matters to
    // these tests.
    return SidebarItem{id, id, std::nullopt, QStringLiteral("gearshape.fill"), {}};
}

// A pane that is a label named after what built it.
SettingsPaneTable::Builder labelled(const QString &name)
{
    // The builder ignores the models and returns a new label whose object name is the given name,
    // so the shown pane reveals which builder made it.
    return [name](const SettingsWindowModels &) {
        auto *label = new QLabel(name);
        label->setObjectName(name);
        return label;
    };
}

// Flattens the sections into section/item strings, keeping both section order and item order.
QStringList paneIDs(const QList<SidebarSection> &sections)
{
    QStringList ids;
    for (const SidebarSection &section : sections) {
        for (const SidebarItem &entry : section.items)
            ids.append(section.id + QLatin1Char('/') + entry.id);
    }
    return ids;
}

} // namespace

// The settings window's panes come from one table: its order is the sidebar's, and every entry
// builds the pane the window shows when it is selected.
class TestSettingsPaneTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyStandardPaneShowsWhenSelected_data();
    void everyStandardPaneShowsWhenSelected();
    void aPaneJoinsTheEndOfItsSection();
    void replacingAPaneKeepsItsPlace();
    void anUnknownSelectionShowsTheFirstPane();
    void anAddedPaneIsOneRegistration();
};

void TestSettingsPaneTable::everyStandardPaneShowsWhenSelected_data()
{
    QTest::addColumn<QString>("pane");
    QTest::addColumn<QString>("objectName");
    QTest::newRow("general") << QStringLiteral("general") << QStringLiteral("settingsGeneralPane");
    QTest::newRow("behavior") << QStringLiteral("behavior")
                              << QStringLiteral("settingsBehaviorPane");
    QTest::newRow("agents") << QStringLiteral("agents") << QStringLiteral("settingsAgentsPane");
    QTest::newRow("about") << QStringLiteral("about") << QStringLiteral("settingsAboutPane");
}

// Selecting each standard id must show the widget with the expected object name and record that id
// as the controller's selection.
void TestSettingsPaneTable::everyStandardPaneShowsWhenSelected()
{
    QFETCH(QString, pane);
    QFETCH(QString, objectName);
    SettingsWindowFixture fixture;
    SettingsWindowController controller(fixture.models());
    controller.showWindow();
    controller.window()->splitView()->setSelection(pane);
    QCOMPARE(controller.window()->splitView()->detail()->objectName(), objectName);
    QCOMPARE(controller.selection().pane, pane);
}

// Setting a new id appends it to its section, and a section keeps the place where it was first
// used. Here behavior joins application after general even though product was set in between.
void TestSettingsPaneTable::aPaneJoinsTheEndOfItsSection()
{
    SettingsPaneTable table;
    table.set(QStringLiteral("application"),
              item(QStringLiteral("general")),
              labelled(QStringLiteral("a")));
    table.set(QStringLiteral("product"),
              item(QStringLiteral("about")),
              labelled(QStringLiteral("b")));
    table.set(QStringLiteral("application"),
              item(QStringLiteral("behavior")),
              labelled(QStringLiteral("c")));
    QCOMPARE(paneIDs(table.sidebarSections()),
             (QStringList{QStringLiteral("application/general"),
                          QStringLiteral("application/behavior"),
                          QStringLiteral("product/about")}));
    // firstPane is the first item of the first section.
    QCOMPARE(table.firstPane(), QStringLiteral("general"));
}

// Setting an id the standard table already has replaces its builder without moving it in the
// sidebar.
void TestSettingsPaneTable::replacingAPaneKeepsItsPlace()
{
    SettingsPaneTable table = SettingsPaneTable::standard();
    const QStringList before = paneIDs(table.sidebarSections());
    table.set(QStringLiteral("automation"),
              item(QStringLiteral("agents")),
              labelled(QStringLiteral("stand-in")));
    QCOMPARE(paneIDs(table.sidebarSections()), before);

    SettingsWindowFixture fixture;
    // The controller uses the given table, so selecting agents shows the replacement label.
    SettingsWindowController controller(fixture.models(), table);
    controller.showWindow();
    controller.window()->splitView()->setSelection(QStringLiteral("agents"));
    QCOMPARE(controller.window()->splitView()->detail()->objectName(), QStringLiteral("stand-in"));
}

void TestSettingsPaneTable::anUnknownSelectionShowsTheFirstPane()
{
    SettingsWindowFixture fixture;
    SettingsWindowController controller(fixture.models());
    controller.showWindow();
    // Selecting a known pane first shows that the later unknown id, which differs from general
    // only in case, does not overwrite the recorded selection.
    controller.window()->splitView()->setSelection(QStringLiteral("agents"));
    controller.window()->splitView()->setSelection(QStringLiteral("General"));
    // The selection keeps the last pane that exists; the window shows the first for the rest.
    QCOMPARE(controller.selection().pane, QStringLiteral("agents"));
    // A pane asked for directly is the caller's.
    const std::unique_ptr<QWidget> general(controller.window()->pane(QStringLiteral("General")));
    // The unknown id asked for directly still yields the first, general pane, and the unique_ptr
    // deletes it at the end of the test.
    QCOMPARE(general->objectName(), QStringLiteral("settingsGeneralPane"));
}

// A new id needs only one set call to appear in the sidebar and to be shown when selected.
void TestSettingsPaneTable::anAddedPaneIsOneRegistration()
{
    SettingsPaneTable table = SettingsPaneTable::standard();
    table.set(QStringLiteral("automation"),
              item(QStringLiteral("extra")),
              labelled(QStringLiteral("extra pane")));
    QVERIFY(paneIDs(table.sidebarSections()).contains(QStringLiteral("automation/extra")));

    SettingsWindowFixture fixture;
    SettingsWindowController controller(fixture.models(), table);
    controller.showWindow();
    controller.window()->splitView()->setSelection(QStringLiteral("extra"));
    QCOMPARE(controller.window()->splitView()->detail()->objectName(),
             QStringLiteral("extra pane"));
    // Showing the window again keeps the added pane as the selection.
    controller.showWindow();
    QCOMPARE(controller.selection().pane, QStringLiteral("extra"));
}

QS_REGISTER_TEST(TestSettingsPaneTable);
#include "tst_SettingsPaneTable.moc"
