/*
 * Checks the configuration form's widgets for their fixed sizes and their measured placement once
 * shown at a set width, their accessible names and hints, which state changes emit signals, and
 * how named colours resolve against light and dark palettes. Three helpers support the rows: a
 * child's rectangle in an ancestor's coordinates, a dark palette, and a disclosure section with a
 * fixed title and one label as its body. Geometry is read only after GalleryWriter::showAtSize has
 * shown the widget at the width being tested.
 */
#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Views/Form/ConfigurationCard.h"
#include "Views/Form/ConfigurationCardDivider.h"
#include "Views/Form/ConfigurationCardRow.h"
#include "Views/Form/ConfigurationDisclosureSection.h"
#include "Views/Form/ConfigurationIconTile.h"
#include "Views/Form/ConfigurationToggleRow.h"
#include "Views/Form/DisclosureChevron.h"
#include "Views/Form/DisclosureHeader.h"
#include "Views/Form/ElidedText.h"
#include "Views/Form/StatusPill.h"
#include "WidgetKit/TextBlock.h"
#include "WidgetKit/ToggleSwitch.h"
#include "support/GalleryWriter.h"
#include "support/TestBounds.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using QuillstemTest::GalleryWriter;

// Maps the child's top-left corner into the ancestor and keeps the child's size, so edges of
// widgets at different depths can be compared in one frame.
QRect geometryIn(const QWidget *child, const QWidget *ancestor)
{
    return QRect(child->mapTo(ancestor, QPoint(0, 0)), child->size());
}

// Sets only Window and WindowText; the dark rows below show named colours resolving to their dark
// values against it.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(40, 40, 40));
    palette.setColor(QPalette::WindowText, Qt::white);
    return palette;
}

// Every section built here has the title "Launch Options", which is why the accessible names below
// start with it, and a single label reading "Body".
std::unique_ptr<ConfigurationDisclosureSection> section(const QString &summary, bool expanded)
{
    return std::make_unique<ConfigurationDisclosureSection>(
            QStringLiteral("Launch Options"),
            summary,
            expanded,
            QList<QWidget *>{new QLabel(QStringLiteral("Body"))});
}

} // namespace

class TestFormComponents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iconTileScalesWithItsSize();
    void statusPillIsReadByItsDescription_data();
    void statusPillIsReadByItsDescription();
    void statusPillKeepsItsIdealSize();
    void collapsedSectionIsOnlyItsHeader();
    void headerToggleAnimatesAndReports();
    void outsideChangeIsSilentAndImmediate();
    void headerAccessibility_data();
    void headerAccessibility();
    void longSummaryStaysOnOneLine();
    void cardRowPlacesTitleAndControl();
    void cardDividerLinesUpWithTheTitles();
    void toggleRowDisabledKeepsItsTexts();
    void longCaptionWrapsBesideTheSwitch();
    void toggleRowReportsOnlyTheUser();
    void namedColoursFollowTheAppearance_data();
    void namedColoursFollowTheAppearance();
};

void TestFormComponents::iconTileScalesWithItsSize()
{
    // Both are derived from the tile's side: for 38 they give 11.02 and 17.48, which is 38 × 0.29
    // and 38 × 0.46.
    QCOMPARE(ConfigurationIconTile::cornerRadius(38), 11.02);
    QCOMPARE(ConfigurationIconTile::symbolSize(38), 17.48);
    // The tile is exactly as large as the size it was given, 32 by 32.
    ConfigurationIconTile tile(QStringLiteral("iphone"), 32, true);
    QCOMPARE(tile.size(), QSize(32, 32));
    tile.setSymbolName(QStringLiteral("ipad"));
    QCOMPARE(tile.symbolName(), QStringLiteral("ipad"));
}

void TestFormComponents::statusPillIsReadByItsDescription_data()
{
    QTest::addColumn<std::optional<QString>>("description");
    QTest::addColumn<QString>("expected");
    QTest::newRow("title alone") << std::optional<QString>() << QStringLiteral("Saved");
    QTest::newRow("description instead of the title")
            << std::optional<QString>(QStringLiteral("All changes saved"))
            << QStringLiteral("All changes saved");
}

// The pill's accessible name is its description when one is given, otherwise its title.
void TestFormComponents::statusPillIsReadByItsDescription()
{
    QFETCH(std::optional<QString>, description);
    QFETCH(QString, expected);
    StatusPill pill(QStringLiteral("Saved"), Palette::systemGreen(), description);
    QCOMPARE(pill.accessibleName(), expected);
}

void TestFormComponents::statusPillKeepsItsIdealSize()
{
    StatusPill pill(QStringLiteral("Unsaved changes"), Palette::systemYellow());
    const QFontMetricsF metrics(pill.font());
    // The ideal width is 8 + 6 + 6 + 10 pixels plus the title's measured advance, allowed to
    // differ by less than one pixel for rounding.
    const qreal expectedWidth = 8 + 6 + 6 + metrics.horizontalAdvance(pill.title()) + 10;
    QVERIFY(qAbs(pill.sizeHint().width() - expectedWidth) < 1);
    // A fixed policy in both directions keeps layouts from stretching or squeezing the pill away
    // from that size.
    QCOMPARE(pill.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(pill.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

// A collapsed section is exactly its 44-pixel header: the divider and body are hidden and the
// chevron is not turned.
void TestFormComponents::collapsedSectionIsOnlyItsHeader()
{
    const auto collapsed = section(QStringLiteral("2 arguments"), false);
    GalleryWriter::showAtSize(collapsed.get(), 500);
    QCOMPARE(collapsed->height(), 44);
    QVERIFY(!collapsed->findChild<QWidget *>(QStringLiteral("disclosureDivider"))->isVisible());
    QVERIFY(!collapsed->body()->isVisible());
    QCOMPARE(collapsed->header()->chevron()->rotation(), 0.0);
}

void TestFormComponents::headerToggleAnimatesAndReports()
{
    const auto toggled = section(QStringLiteral("2 arguments"), false);
    GalleryWriter::showAtSize(toggled.get(), 500);
    QSignalSpy changes(toggled.get(), &ConfigurationDisclosureSection::isExpandedChanged);
    // A click anywhere in the header toggles the section, and the change is reported once,
    // carrying the new state.
    QTest::mouseClick(toggled->header(), Qt::LeftButton, {}, QPoint(200, 20));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().first().toBool(), true);
    QVERIFY(toggled->isExpanded());
    QVERIFY(toggled->body()->isVisible());
    QVERIFY(toggled->findChild<QWidget *>(QStringLiteral("disclosureDivider"))->isVisible());
    // The chevron turns rather than jumps.
    QVERIFY(toggled->header()->chevron()->rotation() < 90);
    QTRY_COMPARE_WITH_TIMEOUT(
            toggled->header()->chevron()->rotation(), 90.0, QuillstemTest::hangBoundMs(2000));
    // The body lines up with the title.
    const QWidget *title = toggled->findChild<QWidget *>(QStringLiteral("disclosureTitle"));
    const QWidget *label = toggled->body()->findChild<QLabel *>();
    // Both sit 31 pixels from the section's left edge.
    QCOMPARE(geometryIn(label, toggled.get()).left(), 31);
    QCOMPARE(geometryIn(title, toggled.get()).left(), 31);
}

// setExpanded from code shows or hides the body and sets the chevron at once, with no animation
// and no isExpandedChanged signal.
void TestFormComponents::outsideChangeIsSilentAndImmediate()
{
    const auto bound = section(QStringLiteral("none"), false);
    GalleryWriter::showAtSize(bound.get(), 500);
    QSignalSpy changes(bound.get(), &ConfigurationDisclosureSection::isExpandedChanged);
    bound->setExpanded(true);
    QVERIFY(bound->body()->isVisible());
    QCOMPARE(bound->header()->chevron()->rotation(), 90.0);
    bound->setExpanded(false);
    QVERIFY(!bound->body()->isVisible());
    QCOMPARE(changes.count(), 0);
}

void TestFormComponents::headerAccessibility_data()
{
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<QString>("hint");
    QTest::newRow("collapsed") << false << QStringLiteral("Expands this section");
    QTest::newRow("expanded") << true << QStringLiteral("Collapses this section");
}

// The name joins title and summary with a comma; the description states what activating the header
// will do, so it changes with the state.
void TestFormComponents::headerAccessibility()
{
    QFETCH(bool, expanded);
    QFETCH(QString, hint);
    const auto described = section(QStringLiteral("inherits scheme settings"), expanded);
    QCOMPARE(described->header()->accessibleName(),
             QStringLiteral("Launch Options, inherits scheme settings"));
    QCOMPARE(described->header()->accessibleDescription(), hint);
}

// The summary is elided in its middle, keeping both its start and end, on a single line of the
// font's height, at least 12 pixels clear of the title, while the section stays 44 pixels tall.
void TestFormComponents::longSummaryStaysOnOneLine()
{
    const QString longSummary = QStringLiteral("--verbose --log-level=trace ")
            + QString(200, QLatin1Char('x')) + QStringLiteral(" FEATURE_FLAGS=on");
    const auto crowded = section(longSummary, false);
    GalleryWriter::showAtSize(crowded.get(), 420);
    const ElidedText *summary = crowded->summaryText();
    QVERIFY(summary->isElided());
    QVERIFY(summary->shownText().startsWith(QStringLiteral("--verbose")));
    QVERIFY(summary->shownText().endsWith(QStringLiteral("FEATURE_FLAGS=on")));
    QCOMPARE(summary->height(), summary->fontMetrics().height());
    const QWidget *title = crowded->findChild<QWidget *>(QStringLiteral("disclosureTitle"));
    QVERIFY(geometryIn(summary, crowded.get()).left() - geometryIn(title, crowded.get()).right() - 1
            >= 12);
    QCOMPARE(crowded->height(), 44);
}

void TestFormComponents::cardRowPlacesTitleAndControl()
{
    auto *control = new QPushButton(QStringLiteral("Choose…"));
    ConfigurationCard card({new ConfigurationCardRow(QStringLiteral("Project"), control)});
    GalleryWriter::showAtSize(&card, 480);
    const auto *row = card.findChild<ConfigurationCardRow *>();
    // A card holding a single row is exactly that row's 42 pixels tall.
    QCOMPARE(row->height(), 42);
    QCOMPARE(card.height(), 42);
    // Title and control are inset 14 pixels from the card's left and right edges; the title uses
    // the palette's secondary colour.
    QCOMPARE(geometryIn(row->titleText(), &card).left(), 14);
    QCOMPARE(geometryIn(control, &card).right() + 1, 480 - 14);
    QCOMPARE(row->titleText()->textColor(), Palette::secondaryColor(row->palette()));
}

void TestFormComponents::cardDividerLinesUpWithTheTitles()
{
    ConfigurationCardDivider divider;
    divider.resize(300, 1);
    // The line starts 14 pixels in, level with the row titles, and runs to the right edge: 300 −
    // 14 = 286 pixels wide.
    QCOMPARE(divider.lineRect(), QRectF(14, 0, 286, 1));
}

void TestFormComponents::toggleRowDisabledKeepsItsTexts()
{
    // The fourth argument enables the switch; only that differs between the two rows.
    ConfigurationToggleRow enabled(QStringLiteral("Allow provisioning updates"),
                                   QStringLiteral("Devices only."),
                                   true,
                                   true);
    ConfigurationToggleRow disabled(QStringLiteral("Allow provisioning updates"),
                                    QStringLiteral("Devices only."),
                                    true,
                                    false);
    // Disabling affects only the switch; the row itself stays enabled and its title and caption
    // keep the enabled row's colours.
    QVERIFY(!disabled.toggleSwitch()->isEnabled());
    QVERIFY(disabled.isEnabled());
    QCOMPARE(disabled.titleText()->textColor(), enabled.titleText()->textColor());
    QCOMPARE(disabled.captionText()->textColor(), enabled.captionText()->textColor());
    // The switch is named by the row's title for accessibility.
    QCOMPARE(disabled.toggleSwitch()->accessibleName(),
             QStringLiteral("Allow provisioning updates"));
}

void TestFormComponents::longCaptionWrapsBesideTheSwitch()
{
    const QString caption
            = QStringLiteral("Removes the app from the simulator before every run, so that "
                             "it starts without the files, defaults and keychain items of "
                             "earlier runs. Takes a few seconds longer.");
    ConfigurationToggleRow row(QStringLiteral("Uninstall before run"), caption, false, true);
    GalleryWriter::showAtSize(&row, 640);
    // At a row width of 640 the caption is held to at most 420 pixels and wraps onto several lines
    // without being cut, while the switch stays at the top, at least 12 pixels to its right.
    QVERIFY(row.captionText()->width() <= 420);
    QVERIFY(row.captionText()->shownLineCount() > 1);
    QVERIFY(!row.captionText()->isTruncated());
    QCOMPARE(geometryIn(row.toggleSwitch(), &row).top(), 0);
    QVERIFY(geometryIn(row.toggleSwitch(), &row).left()
                    - geometryIn(row.captionText(), &row).right() - 1
            >= 12);
}

void TestFormComponents::toggleRowReportsOnlyTheUser()
{
    ConfigurationToggleRow row(
            QStringLiteral("Inherit"), QStringLiteral("From the scheme."), false, true);
    GalleryWriter::showAtSize(&row, 500);
    QSignalSpy changes(&row, &ConfigurationToggleRow::isOnChanged);
    // Setting the state from code emits nothing; only the click on the switch reports, carrying
    // the new state, here turned off again.
    row.setOn(true);
    QCOMPARE(changes.count(), 0);
    row.toggleSwitch()->click();
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().first().toBool(), false);
    QVERIFY(!row.isOn());
}

// Each row gives a colour's name, whether the palette is dark, and the value it should resolve to.
void TestFormComponents::namedColoursFollowTheAppearance_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("editor background, light")
            << QStringLiteral("configurationEditorBackground") << false << QColor(246, 246, 246);
    QTest::newRow("editor background, dark")
            << QStringLiteral("configurationEditorBackground") << true << QColor(30, 30, 30);
    QTest::newRow("card, light") << QStringLiteral("configurationCardBackground") << false
                                 << QColor(Qt::white);
    QTest::newRow("card, dark") << QStringLiteral("configurationCardBackground") << true
                                << QColor(44, 44, 46);
}

void TestFormComponents::namedColoursFollowTheAppearance()
{
    QFETCH(QString, name);
    QFETCH(bool, dark);
    QFETCH(QColor, expected);
    // Picks the colour by its name, so each row tests the colour it names.
    const DynamicColor &color = name == Palette::configurationEditorBackground().name()
            ? Palette::configurationEditorBackground()
            : Palette::configurationCardBackground();
    QCOMPARE(color.name(), name);
    QPalette light;
    // A light window colour, against which the colours resolve to their light values.
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    QCOMPARE(color.resolved(dark ? darkPalette() : light), expected);

    // A card drawn in that appearance shows the colour.
    ConfigurationCard card({new QWidget});
    card.setPalette(dark ? darkPalette() : light);
    card.resize(100, 60);
    // Rendered at scale 1, the card's centre pixel shows its background, resolved against the
    // palette the card was given.
    const QImage image = GalleryWriter::render(&card, 1);
    QCOMPARE(image.pixelColor(50, 30),
             Palette::configurationCardBackground().resolved(card.palette()));
}

// Registers the class with the shared test main so its slots run as one test case.
QS_REGISTER_TEST(TestFormComponents);
#include "tst_FormComponents.moc"
