/*
 * Tests a split view that shows a list of sidebar sections on the left and, on the right, a detail
 * pane that a caller-supplied builder creates for the selected id, with a splitter between them.
 * Every test builds the view through makeView from the same sample sections, with a DetailRecorder
 * whose builder logs each id it is asked for, so a test can check how many panes were built and
 * for which ids. The tests drive the view by dragging the splitter handle, clicking rows, pressing
 * arrow keys or calling setters. They then compare the selection, the selectionChanged count, the
 * detail pane's object name and the sidebar's widths and row geometry.
 */
#include "KitTestSupport.h"
#include "WidgetKit/IconBadge.h"
#include "WidgetKit/SidebarRow.h"
#include "WidgetKit/SidebarSplitView.h"
#include "WidgetKit/TextBlock.h"
#include "support/TestMain.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QSplitter>

using SettingsTest::geometryIn;

namespace {

// Four sections cover each header case: "app" and "more" have no title, "integrations" has a title
// and one entry, and "empty" has a title but no entries. That gives five selectable ids. The entry
// "long" has a title wider than the sidebar's 380 maximum and is used to check truncation. Each
// entry holds an id, a title, an optional subtitle, a name string and a list of zero to two
// colours.
QList<SidebarSection> sampleSections()
{
    return {
            {QStringLiteral("app"),
             std::nullopt,
             {{QStringLiteral("general"),
               QStringLiteral("General"),
               std::nullopt,
               QStringLiteral("gearshape.fill"),
               {Qt::gray}},
              {QStringLiteral("behavior"),
               QStringLiteral("Behavior"),
               QStringLiteral("Runs and progress"),
               QStringLiteral("slider.horizontal.3"),
               {QColor(255, 149, 0), QColor(255, 94, 0)}}}},
            {QStringLiteral("integrations"),
             QStringLiteral("Integrations"),
             {{QStringLiteral("agents"),
               QStringLiteral("Agents"),
               std::nullopt,
               QStringLiteral("sparkles"),
               {Qt::magenta}}}},
            {QStringLiteral("empty"), QStringLiteral("Nothing here"), {}},
            {QStringLiteral("more"),
             std::nullopt,
             {{QStringLiteral("about"),
               QStringLiteral("About"),
               std::nullopt,
               QStringLiteral("info.circle.fill"),
               {Qt::blue}},
              {QStringLiteral("long"),
               QStringLiteral("A title far longer than the sidebar is wide, even at its widest"),
               std::nullopt,
               QStringLiteral("star"),
               {}}}},
    };
}

// A detail pane that says which id it was built for.
struct DetailRecorder
{
    // Ids are appended in call order, repeats included, so comparing the whole list shows that a
    // pane is built only when the selection really changes.
    QStringList built;

    // The lambda captures this, so the recorder must outlive the view that holds the builder;
    // every test declares the recorder before the view, so it is destroyed after it.
    SidebarSplitView::DetailBuilder builder()
    {
        return [this](const QString &id) {
            built.append(id);
            auto *pane = new QWidget;
            pane->setObjectName(QStringLiteral("pane-") + id);
            return pane;
        };
    }
};

QPoint handleCentre(QSplitter *splitter)
{
    // Handle 1 is the one between the sidebar (widget 0) and the detail (widget 1); QSplitter
    // never shows handle 0. The centre is in the handle's own coordinates.
    return splitter->handle(1)->rect().center();
}

// Here x is the target position in splitter coordinates. The move and release points are in handle
// coordinates, so the handle's own x is subtracted: with the handle at 220 and a grab point of 2,
// dragging to 300 moves to 2 + 300 - 220 = 82 in the handle, which is 302 in the splitter. Press,
// move and release are all needed for QSplitter to apply the drag.
void dragDivider(QSplitter *splitter, int x)
{
    QSplitterHandle *handle = splitter->handle(1);
    const QPoint start = handleCentre(splitter);
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, QPoint(start.x() + x - handle->x(), start.y()));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(start.x() + x - handle->x(), start.y()));
}

} // namespace

class TestSidebarSplitView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sidebarOpensAtMinimumWidth();
    void dividerStaysWithinLimitsAndSurvivesSelection_data();
    void dividerStaysWithinLimitsAndSurvivesSelection();
    void choosingAnEntryChangesSelectionAndDetail();
    void clearingTheListKeepsTheSelection();
    void callerMovesTheHighlight();
    void sectionsWithAndWithoutHeaders();
    void arrowKeysSkipHeaders();
    void sidebarRowLayout();

private:
    // The default selection "general" is the first entry of the first section.
    std::unique_ptr<SidebarSplitView> makeView(DetailRecorder &recorder,
                                               const QString &selection
                                               = QStringLiteral("general"));
};

void TestSidebarSplitView::initTestCase()
{
    // This runs once before any test function, so every view built later uses the glyph resolver.
    SettingsTest::useGlyphResolver();
}

std::unique_ptr<SidebarSplitView> TestSidebarSplitView::makeView(DetailRecorder &recorder,
                                                                 const QString &selection)
{
    auto view = std::make_unique<SidebarSplitView>(sampleSections(), selection, recorder.builder());
    view->resize(820, 600);
    view->show();
    // Pending show and layout events are handled here, so tests read settled widths and the first
    // detail pane already exists.
    QApplication::processEvents();
    return view;
}

void TestSidebarSplitView::sidebarOpensAtMinimumWidth()
{
    DetailRecorder recorder;
    auto view = makeView(recorder);
    QCOMPARE(view->minimumSize(), QSize(720, 520));
    QVERIFY(view->hasSetInitialWidth());
    QCOMPARE(view->sidebarWidth(), 220);
    QCOMPARE(view->sidebar()->width(), 220);
    QCOMPARE(view->sidebar()->minimumWidth(), 220);
    QCOMPARE(view->sidebar()->maximumWidth(), 380);
    QVERIFY(!view->splitter()->childrenCollapsible());
    QCOMPARE(view->detail()->objectName(), QStringLiteral("pane-general"));
    QCOMPARE(view->detail()->parentWidget()->objectName(), QStringLiteral("settingsDetail"));

    // Entries fit the column from the first frame on: a long title is cut, not clipped.
    SidebarRow *row = view->sidebarRow(QStringLiteral("long"));
    QVERIFY(row);
    // Rows span the whole viewport width, but the row's right() ends 16 px short of the edge.
    // QRect::right() is left + width - 1, so a 218 px viewport gives 201.
    QCOMPARE(row->parentWidget()->width(), view->sidebar()->viewport()->width());
    QCOMPARE(geometryIn(row, view->sidebar()->viewport()).right(),
             view->sidebar()->viewport()->width() - 16 - 1);
    QVERIFY(row->titleText()->isTruncated());
}

void TestSidebarSplitView::dividerStaysWithinLimitsAndSurvivesSelection_data()
{
    QTest::addColumn<int>("dragTo");
    QTest::addColumn<int>("expected");
    // A drag to 300 lands inside the 220 to 380 range, 600 is clamped to the 380 maximum, and 0
    // stops at the 220 minimum because childrenCollapsible is off.
    QTest::newRow("within the limits") << 300 << 300;
    QTest::newRow("past the maximum") << 600 << 380;
    QTest::newRow("to the window edge: no collapse") << 0 << 220;
}

void TestSidebarSplitView::dividerStaysWithinLimitsAndSurvivesSelection()
{
    QFETCH(int, dragTo);
    QFETCH(int, expected);

    DetailRecorder recorder;
    auto view = makeView(recorder);
    dragDivider(view->splitter(), dragTo);
    QCOMPARE(view->sidebarWidth(), expected);
    QVERIFY(view->detail()->isVisible());

    // Changing the selection replaces the detail pane, and hiding and showing re-runs layout;
    // neither may reset the width the user dragged to.
    view->setSelection(QStringLiteral("agents"));
    QApplication::processEvents();
    QCOMPARE(view->sidebarWidth(), expected);
    view->hide();
    view->show();
    QApplication::processEvents();
    QCOMPARE(view->sidebarWidth(), expected);
}

void TestSidebarSplitView::choosingAnEntryChangesSelectionAndDetail()
{
    DetailRecorder recorder;
    auto view = makeView(recorder);
    QSignalSpy changed(view.get(), &SidebarSplitView::selectionChanged);
    QPointer<QWidget> previous = view->detail();

    SidebarRow *row = view->sidebarRow(QStringLiteral("behavior"));
    QVERIFY(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QCOMPARE(view->selection(), QStringLiteral("behavior"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), QStringLiteral("behavior"));
    QCOMPARE(recorder.built, (QStringList{QStringLiteral("general"), QStringLiteral("behavior")}));
    QCOMPARE(view->detail()->objectName(), QStringLiteral("pane-behavior"));
    QVERIFY(row->isSelected());
    QVERIFY(!view->sidebarRow(QStringLiteral("general"))->isSelected());
    // QTRY_VERIFY keeps processing events while polling, so this passes whether the old pane is
    // deleted at once or later.
    QTRY_VERIFY(!previous);

    // Choosing the selected entry again changes nothing.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(recorder.built.size(), 2);
}

void TestSidebarSplitView::clearingTheListKeepsTheSelection()
{
    DetailRecorder recorder;
    auto view = makeView(recorder, QStringLiteral("agents"));
    QSignalSpy changed(view.get(), &SidebarSplitView::selectionChanged);
    QWidget *detail = view->detail();

    // The view must put back its highlight when the list's own selection is cleared, keep the same
    // id and leave exactly one item selected.
    view->sidebar()->clearSelection();
    QCOMPARE(view->selection(), QStringLiteral("agents"));
    QCOMPARE(view->sidebar()->selectedItems().size(), 1);
    QVERIFY(view->sidebarRow(QStringLiteral("agents"))->isSelected());

    // A click on the empty area below the entries.
    QWidget *viewport = view->sidebar()->viewport();
    QTest::mouseClick(
            viewport, Qt::LeftButton, {}, QPoint(viewport->width() / 2, viewport->height() - 5));
    // A Control-click on the one selected row, which a QListWidget can treat as a deselect, must
    // leave the selection unchanged too.
    QTest::mouseClick(
            viewport,
            Qt::LeftButton,
            Qt::ControlModifier,
            view->sidebar()->visualItemRect(view->sidebar()->selectedItems().first()).center());
    QCOMPARE(view->selection(), QStringLiteral("agents"));
    QCOMPARE(view->sidebar()->selectedItems().size(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(view->detail(), detail);
    // Only the initial build happened: none of the clears or clicks emitted selectionChanged or
    // rebuilt the pane.
    QCOMPARE(recorder.built, QStringList{QStringLiteral("agents")});
}

void TestSidebarSplitView::callerMovesTheHighlight()
{
    DetailRecorder recorder;
    auto view = makeView(recorder);
    // Going through setProperty shows that "selection" is a Qt property with a setter. The row
    // highlight, the list's current item (whose id is stored at Qt::UserRole + 1) and the detail
    // pane all follow it.
    view->setProperty("selection", QStringLiteral("about"));
    QVERIFY(view->sidebarRow(QStringLiteral("about"))->isSelected());
    QCOMPARE(view->sidebar()->selectedItems().first()->data(Qt::UserRole + 1).toString(),
             QStringLiteral("about"));
    QCOMPARE(view->detail()->objectName(), QStringLiteral("pane-about"));
}

void TestSidebarSplitView::sectionsWithAndWithoutHeaders()
{
    DetailRecorder recorder;
    auto view = makeView(recorder);
    QStringList headers;
    // Headers are found by object name; only titled sections get one, and the empty section still
    // does.
    for (TextBlock *header :
         view->sidebar()->findChildren<TextBlock *>(QStringLiteral("settingsSidebarHeader")))
        headers.append(header->text());
    QCOMPARE(headers,
             (QStringList{QStringLiteral("Integrations"), QStringLiteral("Nothing here")}));
    // Two untitled sections, one titled, one titled and empty: 5 entries and 2 headers in order.
    QListWidget *list = view->sidebar();
    QCOMPARE(list->count(), 7);
    QStringList order;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        // Headers are list items without Qt::ItemIsSelectable and are recorded as "#"; entries are
        // recorded by their id.
        order.append(item->flags() & Qt::ItemIsSelectable ? item->data(Qt::UserRole + 1).toString()
                                                          : QStringLiteral("#"));
    }
    QCOMPARE(order,
             (QStringList{QStringLiteral("general"),
                          QStringLiteral("behavior"),
                          QStringLiteral("#"),
                          QStringLiteral("agents"),
                          QStringLiteral("#"),
                          QStringLiteral("about"),
                          QStringLiteral("long")}));
}

void TestSidebarSplitView::arrowKeysSkipHeaders()
{
    DetailRecorder recorder;
    auto view = makeView(recorder, QStringLiteral("behavior"));
    view->sidebar()->setFocus();
    // Starting from "behavior" at index 1, Down skips the header at index 2 and lands on "agents"
    // at 3. The next Down skips the header at 4 to reach "about" at 5, and Up from 5 skips back
    // over 4 to 3.
    QTest::keyClick(view->sidebar(), Qt::Key_Down);
    QCOMPARE(view->selection(), QStringLiteral("agents"));
    QTest::keyClick(view->sidebar(), Qt::Key_Down);
    QCOMPARE(view->selection(), QStringLiteral("about"));
    QTest::keyClick(view->sidebar(), Qt::Key_Up);
    QCOMPARE(view->selection(), QStringLiteral("agents"));
}

void TestSidebarSplitView::sidebarRowLayout()
{
    SidebarItem item{
            QStringLiteral("behavior"),
            QStringLiteral("Behavior of runs, progress windows and everything else that is long"),
            QStringLiteral("A subtitle that is far too long for the narrow sidebar column here"),
            QStringLiteral("slider.horizontal.3"),
            {Qt::red, Qt::darkRed}};
    SidebarRow row(item);
    // At 200 px wide, both long texts must be cut to one line.
    SettingsTest::showAtWidth(&row, 200);
    IconBadge *badge = row.badge();
    QCOMPARE(badge->size(), QSize(20, 20));
    QCOMPARE(badge->cornerRadius(), 5.0);
    QCOMPARE(geometryIn(badge, &row).left(), 0);
    // The title starts 30 px in, that is 10 px right of the 20 px badge.
    QCOMPARE(geometryIn(row.titleText(), &row).left(), 30);
    // QRect::bottom() is top + height - 1, so bottom() + 1 is the first pixel under the title, and
    // the extra 1 leaves a one-pixel gap before the subtitle.
    QCOMPARE(geometryIn(row.subtitleText(), &row).top(),
             geometryIn(row.titleText(), &row).bottom() + 1 + 1);
    QCOMPARE(row.titleText()->font().pixelSize(), 13);
    QCOMPARE(row.subtitleText()->font().pixelSize(), 10);
    QCOMPARE(row.titleText()->shownLineCount(), 1);
    QVERIFY(row.titleText()->isTruncated());
    QCOMPARE(row.subtitleText()->shownLineCount(), 1);
    QVERIFY(row.subtitleText()->isTruncated());
    // This is the inclusive span from the title's top to the subtitle's last pixel. For example, a
    // title top of 2 and a subtitle bottom of 31 give 30, so the row must be 34 px tall.
    const int texts = geometryIn(row.subtitleText(), &row).bottom() + 1
            - geometryIn(row.titleText(), &row).top();
    QCOMPARE(row.height(), texts + 4);

    SidebarRow plain(
            {QStringLiteral("a"), QStringLiteral("A"), std::nullopt, QStringLiteral("star"), {}});
    // Without a subtitle no subtitle TextBlock is created at all, not even a hidden one, so both
    // the accessor and a search by name find nothing.
    QVERIFY(!plain.subtitleText());
    QVERIFY(!plain.findChild<TextBlock *>(QStringLiteral("settingsSubtitle")));
}

QS_REGISTER_TEST(TestSidebarSplitView);
#include "tst_SidebarSplitView.moc"
