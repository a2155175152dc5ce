/*
 * Checks the pane scaffold's layout: its constants, how the content column is capped and centred
 * inside the padding, the header's text and spacing, the section label, and the status footer's
 * spinner, two-line status and height, and how the scroll area and footer share the pane. Each
 * test builds its widgets, shows them and processes events so the layouts settle. It then compares
 * geometry mapped into the viewport or footer with geometryIn. Expected numbers are written out
 * from the PaneLayout constants pinned in layoutConstants.
 */
#include "KitTestSupport.h"
#include "WidgetKit/BusyIndicator.h"
#include "WidgetKit/Card.h"
#include "WidgetKit/KitStyle.h"
#include "WidgetKit/PaneColumnLayout.h"
#include "WidgetKit/PaneHeader.h"
#include "WidgetKit/PaneLayout.h"
#include "WidgetKit/PaneScaffold.h"
#include "WidgetKit/SectionLabel.h"
#include "WidgetKit/StatusFooter.h"
#include "WidgetKit/TextBlock.h"
#include "support/TestMain.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using SettingsTest::geometryIn;

namespace {

// Returns a parentless named widget of fixed height, so a test can find it by name and predict its
// vertical extent once the scaffold takes it.
QWidget *section(int height, const QString &name)
{
    auto *widget = new QWidget;
    widget->setObjectName(name);
    widget->setFixedHeight(height);
    return widget;
}

// Long enough to need at least three lines in a 360-wide footer; footerStatusShowsTwoLines checks
// this before relying on it.
const QString threeLines = QStringLiteral(
        "Installing the command-line launcher. The system asks for an administrator password in a "
        "separate window; nothing changes until it is given. When it is done, every terminal and "
        "agent can reach the application through the launcher, and this line says so once more.");

} // namespace

class TestPaneScaffold : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void layoutConstants();
    void columnWidthAndCentring_data();
    void columnWidthAndCentring();
    void headerAndSectionSpacing();
    void withoutHeaderContentStartsAtTopPadding();
    void sectionLabel();
    void footerBusyIndicatorTakesNoRoomWhenIdle_data();
    void footerBusyIndicatorTakesNoRoomWhenIdle();
    void footerStatusShowsTwoLines();
    void footerGrowsOnlyWhenTwoLinesNeedIt();
    void lastSectionScrollsAboveFooter();
    void withoutFooterContentReachesTheBottom();
};

void TestPaneScaffold::initTestCase()
{
    // Runs once, before any test.
    SettingsTest::useGlyphResolver();
}

void TestPaneScaffold::layoutConstants()
{
    // Pinning the constants here matters because the geometry tests below hardcode the same values
    // (540, 28, 18, 14), so changing one breaks both places.
    QCOMPARE(PaneLayout::windowWidth, 820.0);
    QCOMPARE(PaneLayout::windowHeight, 600.0);
    QCOMPARE(PaneLayout::minimumWindowWidth, 720.0);
    QCOMPARE(PaneLayout::minimumWindowHeight, 520.0);
    QCOMPARE(PaneLayout::sidebarMinimumWidth, 220.0);
    QCOMPARE(PaneLayout::sidebarIdealWidth, 260.0);
    QCOMPARE(PaneLayout::sidebarMaximumWidth, 380.0);
    QCOMPARE(PaneLayout::contentMaximumWidth, 540.0);
    QCOMPARE(PaneLayout::paneHorizontalPadding, 28.0);
    QCOMPARE(PaneLayout::paneTopPadding, 18.0);
    QCOMPARE(PaneLayout::paneBottomPadding, 28.0);
    QCOMPARE(PaneLayout::sectionSpacing, 14.0);
}

void TestPaneScaffold::columnWidthAndCentring_data()
{
    QTest::addColumn<int>("paneWidth");
    QTest::addColumn<int>("columnWidth");
    QTest::addColumn<int>("columnLeft");

    // The column is min(540, paneWidth - 56) wide and centred. At 800 it is 540 wide with left
    // (800 - 540) / 2 = 130; at 596 it is exactly 540 wide with left 28; at 500 it shrinks to 444
    // with left 28.
    QTest::newRow("wide pane: 540, centred") << 800 << 540 << 130;
    QTest::newRow("exactly 540 + 56") << 596 << 540 << 28;
    QTest::newRow("narrow pane: shrinks, 28 each side") << 500 << 444 << 28;
}

void TestPaneScaffold::columnWidthAndCentring()
{
    QFETCH(int, paneWidth);
    QFETCH(int, columnWidth);
    QFETCH(int, columnLeft);

    // The margins mirror the pane paddings; the last argument, 100, comes back as the rect's
    // height, and its top is the top padding, 18.
    const QMargins padding(28, 18, 28, 28);
    QCOMPARE(PaneColumnLayout::columnRect(QRect(0, 0, paneWidth, 900), 540, padding, 100),
             QRect(columnLeft, 18, columnWidth, 100));

    PaneScaffold pane(QStringLiteral("General"),
                      QStringLiteral("Basics."),
                      true,
                      PaneLayout::contentMaximumWidth,
                      {section(80, QStringLiteral("first"))});
    pane.resize(paneWidth, 600);
    pane.show();
    // Lets the pending layout run so the geometry read below is final.
    QApplication::processEvents();
    QWidget *viewport = pane.scrollArea()->viewport();
    // With one 80-high section in a 600-high pane, the viewport keeps the full pane width, so the
    // column arithmetic from paneWidth applies directly.
    QCOMPARE(viewport->width(), paneWidth);
    const QRect column = geometryIn(pane.column(), viewport);
    QCOMPARE(column.width(), columnWidth);
    QCOMPARE(column.left(), columnLeft);
    QCOMPARE(column.top(), 18);
    // The section is stretched to the column's width.
    QCOMPARE(pane.findChild<QWidget *>(QStringLiteral("first"))->width(), columnWidth);
}

void TestPaneScaffold::headerAndSectionSpacing()
{
    auto *first = section(60, QStringLiteral("first"));
    auto *second = section(40, QStringLiteral("second"));
    PaneScaffold pane(QStringLiteral("Behavior"),
                      QStringLiteral("How runs are shown."),
                      true,
                      540,
                      {first, second});
    pane.resize(700, 600);
    pane.show();
    QApplication::processEvents();
    QWidget *viewport = pane.scrollArea()->viewport();
    auto *header = pane.findChild<PaneHeader *>(QStringLiteral("settingsPaneHeader"));
    QVERIFY(header);
    TextBlock *title = header->titleText();
    TextBlock *subtitle = header->subtitleText();
    QCOMPARE(title->text(), QStringLiteral("Behavior"));
    QCOMPARE(title->font().pixelSize(), 22);
    QCOMPARE(title->font().weight(), QFont::Bold);
    QCOMPARE(subtitle->font().pixelSize(), 11);
    QCOMPARE(subtitle->tone(), TextBlock::Tone::secondary);
    // The title sits 10 below the 18 top padding and shares the column's left edge.
    QCOMPARE(geometryIn(title, viewport).top(), 18 + 10);
    QCOMPARE(geometryIn(title, viewport).left(), geometryIn(pane.column(), viewport).left());
    // QRect::bottom() is inclusive, so bottom() + 1 is the first row below the widget; the
    // subtitle starts 6 after that.
    QCOMPARE(geometryIn(subtitle, viewport).top(), geometryIn(title, viewport).bottom() + 1 + 6);
    // The first section starts 18 + 14 below the subtitle; the next 14 below the first.
    QCOMPARE(geometryIn(first, viewport).top(), geometryIn(subtitle, viewport).bottom() + 1 + 32);
    // Sections after the first are separated by sectionSpacing, 14.
    QCOMPARE(geometryIn(second, viewport).top(), geometryIn(first, viewport).bottom() + 1 + 14);
}

void TestPaneScaffold::withoutHeaderContentStartsAtTopPadding()
{
    auto *first = section(60, QStringLiteral("first"));
    PaneScaffold pane(QStringLiteral("Hidden"), QStringLiteral("Not shown"), false, 540, {first});
    pane.resize(700, 600);
    pane.show();
    QApplication::processEvents();
    // With the header flag off, no header or TextBlock is created at all, so the title and
    // subtitle are dropped and the first section starts right at the 18 top padding.
    QVERIFY(!pane.header());
    QVERIFY(pane.findChildren<TextBlock *>().isEmpty());
    QCOMPARE(geometryIn(first, pane.scrollArea()->viewport()).top(), 18);
}

void TestPaneScaffold::sectionLabel()
{
    SectionLabel label(QStringLiteral("Command line"));
    SettingsTest::showAtWidth(&label, 300);
    TextBlock *caption = label.caption();
    // At width 300 the caption is inset 4 on the left and reaches the inclusive right edge, 299.
    QCOMPARE(caption->geometry().left(), 4);
    QCOMPARE(caption->geometry().right(), 299);
    QCOMPARE(caption->font().pixelSize(), 13);
    QCOMPARE(caption->font().weight(), QFont::DemiBold);
    QCOMPARE(caption->tone(), TextBlock::Tone::secondary);
    QCOMPARE(label.text(), QStringLiteral("Command line"));
}

void TestPaneScaffold::footerBusyIndicatorTakesNoRoomWhenIdle_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("statusLeft");
    // 20 is the footer's side padding. When busy, the 16-wide spinner sits at 20 and the status
    // starts 10 after it: 20 + 16 + 10 = 46.
    QTest::newRow("idle: status at the padding") << false << 20;
    QTest::newRow("busy: spinner, then 10") << true << 20 + 16 + 10;
}

void TestPaneScaffold::footerBusyIndicatorTakesNoRoomWhenIdle()
{
    QFETCH(bool, busy);
    QFETCH(int, statusLeft);

    auto *button = new QPushButton(QStringLiteral("Refresh"));
    StatusFooter footer(QStringLiteral("Up to date."), busy, button);
    SettingsTest::showAtWidth(&footer, 500);
    auto *spinner = footer.findChild<BusyIndicator *>(QStringLiteral("settingsBusyIndicator"));
    auto *status = footer.findChild<TextBlock *>(QStringLiteral("settingsStatus"));
    QVERIFY(spinner && status);
    QCOMPARE(footer.isBusy(), busy);
    QCOMPARE(spinner->isVisible(), busy);
    QCOMPARE(spinner->isSpinning(), busy);
    QCOMPARE(geometryIn(status, &footer).left(), statusLeft);
    if (busy)
        QCOMPARE(geometryIn(spinner, &footer).left(), 20);
    // The button keeps the same 20 padding on the right, 500 - 20 - 1 = 479 inclusive, and sits 12
    // after the status text.
    QCOMPARE(geometryIn(button, &footer).right(), 500 - 20 - 1);
    QCOMPARE(geometryIn(button, &footer).left() - geometryIn(status, &footer).right() - 1, 12);
    // A divider line across the top, then the bar of at least 50.
    QCOMPARE(footer.findChild<QWidget *>(QStringLiteral("settingsFooterDivider"))->geometry(),
             QRect(0, 0, 500, 1));
    // One row of divider plus a bar of at least 50.
    QCOMPARE(footer.height(), 1 + 50);

    // setBusy after construction must start or stop the spinner as well.
    footer.setBusy(!busy);
    QCOMPARE(spinner->isSpinning(), !busy);
}

void TestPaneScaffold::footerStatusShowsTwoLines()
{
    StatusFooter footer(threeLines, false, nullptr);
    SettingsTest::showAtWidth(&footer, 360);
    TextBlock *status = footer.statusText();
    QVERIFY2(status->naturalLineCount(status->width()) >= 3,
             "the status must need three lines at this width");
    // The status is clipped to two lines and flagged truncated. It is exactly two line spacings
    // tall, the footer keeps its 51 minimum, and the text is centred in the bar within a pixel.
    QCOMPARE(status->shownLineCount(), 2);
    QVERIFY(status->isTruncated());
    QCOMPARE(status->height(), 2 * QFontMetrics(status->font()).lineSpacing());
    QCOMPARE(footer.height(), 1 + 50);
    const int barMiddle
            = footer.findChild<QWidget *>(QStringLiteral("settingsStatusBar"))->height() / 2;
    QVERIFY(qAbs(status->geometry().center().y() - barMiddle) <= 1);
}

void TestPaneScaffold::footerGrowsOnlyWhenTwoLinesNeedIt()
{
    StatusFooter footer(threeLines, true, nullptr);
    // A 32-pixel font makes two lines taller than 50 (checked below), so the footer must grow to 1
    // + twoLines instead of staying at 51.
    footer.statusText()->setFont(KitStyle::systemFont(32));
    SettingsTest::showAtWidth(&footer, 360);
    TextBlock *status = footer.statusText();
    QCOMPARE(status->shownLineCount(), 2);
    const int twoLines = 2 * QFontMetrics(status->font()).lineSpacing();
    QVERIFY(twoLines > 50);
    QCOMPARE(footer.height(), 1 + twoLines);
}

void TestPaneScaffold::lastSectionScrollsAboveFooter()
{
    QList<QWidget *> sections;
    // Six 150-high sections overflow a 500-high pane, giving the scroll bar a positive maximum.
    for (int i = 0; i < 6; ++i)
        sections.append(section(150, QStringLiteral("section%1").arg(i)));
    auto *footer = new StatusFooter(QStringLiteral("Ready."), false);
    PaneScaffold pane(
            QStringLiteral("Agents"), QStringLiteral("Skills."), true, 540, sections, footer);
    pane.resize(700, 500);
    pane.show();
    QApplication::processEvents();
    QCOMPARE(pane.footer(), footer);
    // The footer is pinned to the pane's last row, 499, and the scroll area ends on the row just
    // above it.
    QCOMPARE(footer->geometry().bottom(), 499);
    QCOMPARE(pane.scrollArea()->geometry().bottom() + 1, footer->geometry().top());

    QScrollBar *bar = pane.scrollArea()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    const int before = geometryIn(sections.last(), &pane).top();
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    // Fully scrolled, the last section ends 28 above the footer and the footer did not move.
    QCOMPARE(geometryIn(sections.last(), &pane).bottom() + 1 + 28, footer->geometry().top());
    // Scrolling moves content by exactly the scroll bar's maximum.
    QCOMPARE(geometryIn(sections.last(), &pane).top(), before - bar->maximum());
    QCOMPARE(footer->geometry().bottom(), 499);
}

void TestPaneScaffold::withoutFooterContentReachesTheBottom()
{
    PaneScaffold pane(QStringLiteral("About"),
                      QStringLiteral("Version."),
                      true,
                      540,
                      {section(40, QStringLiteral("s"))});
    pane.resize(700, 500);
    pane.show();
    QApplication::processEvents();
    QVERIFY(!pane.footer());
    // Without a footer the scroll area fills the whole pane.
    QCOMPARE(pane.scrollArea()->geometry(), QRect(0, 0, 700, 500));
}

// Registers the class with the shared test main.
QS_REGISTER_TEST(TestPaneScaffold);
#include "tst_PaneScaffold.moc"
