/*
 * Checks the layout, fonts and behaviour of settings card rows: CardRow with an optional badge, a
 * title and subtitle text column and a trailing control; ToggleRow with its switch and value
 * signals; and CardSubRow with an optional caption and a trailing widget. Each test builds a row,
 * shows it at a fixed width with showAtWidth, looks up children by object name and compares
 * geometry mapped into the row by geometryIn against pixel figures. The recurring figures are 14
 * padding at each side, a 26 badge, 12 spacing and 11 above and below. Data-driven tests feed
 * optional symbols, palettes and insets through their _data functions.
 */
#include "KitTestSupport.h"
#include "Look/Palette.h"
#include "WidgetKit/Card.h"
#include "WidgetKit/CardRow.h"
#include "WidgetKit/CardSubRow.h"
#include "WidgetKit/IconBadge.h"
#include "WidgetKit/TextBlock.h"
#include "WidgetKit/ToggleRow.h"
#include "WidgetKit/ToggleSwitch.h"
#include "support/DarkPalette.h"
#include "support/TestMain.h"

#include <QPushButton>
#include <QSignalSpy>

using SettingsTest::geometryIn;

namespace {

// Colour pair given to every row built with a badge; no test reads the colours back.
const QList<QColor> blue{QColor(10, 132, 255), QColor(0, 90, 200)};
// Long enough to wrap onto more than three lines in the narrow text column of
// wideControlKeepsItsWidth.
const QString longSubtitle = QStringLiteral(
        "Lets coding agents and terminals start and stop runs through the command line, which "
        "needs the launcher installed and the setting turned on.");

// A plain fixed-size widget, so the tests know the exact width and height the row has to fit
// around.
QWidget *fixedControl(int width, int height)
{
    auto *control = new QWidget;
    control->setObjectName(QStringLiteral("control"));
    control->setFixedSize(width, height);
    return control;
}

} // namespace

class TestCardRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void textStartsAfterBadgeOrPadding_data();
    void textStartsAfterBadgeOrPadding();
    void titleAloneIsCentredOnControl();
    void wideControlKeepsItsWidth();
    void subtitleChangesShowAndHide();
    void toggleFlipChangesOnlyTheValue();
    void toggleFollowsValueSetElsewhere();
    void anOffSwitchStandsOutOnItsCard_data();
    void anOffSwitchStandsOutOnItsCard();
    void subRowGeometry_data();
    void subRowGeometry();
};

// Runs once before any test, so the glyph resolver is in place before a row is built with a symbol
// name.
void TestCardRows::initTestCase()
{
    SettingsTest::useGlyphResolver();
}

void TestCardRows::textStartsAfterBadgeOrPadding_data()
{
    QTest::addColumn<std::optional<QString>>("symbol");
    QTest::addColumn<int>("textLeft");

    // 52 is 14 padding plus the 26 badge plus 12 spacing.
    QTest::newRow("with badge: padding 14, badge 26, spacing 12")
            << std::optional<QString>(QStringLiteral("gearshape.fill")) << 52;
    // With no badge, the text starts right at the 14 leading padding.
    QTest::newRow("without badge: no gap for it") << std::optional<QString>() << 14;
}

void TestCardRows::textStartsAfterBadgeOrPadding()
{
    QFETCH(std::optional<QString>, symbol);
    QFETCH(int, textLeft);

    CardRow row(symbol,
                blue,
                QStringLiteral("Show in Dock"),
                QStringLiteral("Keeps an icon in the Dock."),
                fixedControl(40, 20));
    SettingsTest::showAtWidth(&row, 480);
    auto *title = row.findChild<TextBlock *>(QStringLiteral("settingsTitle"));
    auto *subtitle = row.findChild<TextBlock *>(QStringLiteral("settingsSubtitle"));
    auto *badge = row.findChild<IconBadge *>(QStringLiteral("settingsBadge"));
    QVERIFY(title && subtitle && badge);
    // The badge child exists even without a symbol; only its visibility follows the optional.
    QCOMPARE(badge->isVisible(), symbol.has_value());
    QCOMPARE(geometryIn(title, &row).left(), textLeft);
    QCOMPARE(geometryIn(subtitle, &row).left(), textLeft);
    // bottom() is inclusive, so +1 is the first pixel under the title and the remaining 2 is the
    // gap.
    QCOMPARE(geometryIn(subtitle, &row).top(), geometryIn(title, &row).bottom() + 1 + 2);
    if (symbol) {
        QCOMPARE(geometryIn(badge, &row).size(), QSize(26, 26));
        QCOMPARE(geometryIn(badge, &row).left(), 14);
        QCOMPARE(badge->cornerRadius(), 6.5);
    }
    QCOMPARE(title->font().pixelSize(), 13);
    QCOMPARE(title->font().weight(), QFont::Medium);
    QCOMPARE(subtitle->font().pixelSize(), 11);
    QCOMPARE(subtitle->tone(), TextBlock::Tone::secondary);

    // The control sits at the trailing padding, 12 clear of the text column.
    QWidget *control = row.trailing();
    // right() is inclusive: 480 - 14 - 1 = 465 leaves exactly 14 of trailing padding.
    QCOMPARE(geometryIn(control, &row).right(), 480 - 14 - 1);
    QCOMPARE(geometryIn(control, &row).left() - geometryIn(row.textColumn(), &row).right() - 1, 12);
    // Padding 11 above and below the tallest item.
    const QRect column = geometryIn(row.textColumn(), &row);
    // 26 is the badge height and 22 is 11 + 11; the 20-high control never decides here. A text
    // column 30 high would give 52.
    QCOMPARE(row.height(), std::max(column.height(), 26) + 22);
}

void TestCardRows::titleAloneIsCentredOnControl()
{
    CardRow row(QStringLiteral("bolt.fill"),
                blue,
                QStringLiteral("Build"),
                std::nullopt,
                fixedControl(80, 32));
    SettingsTest::showAtWidth(&row, 480);
    auto *title = row.findChild<TextBlock *>(QStringLiteral("settingsTitle"));
    QVERIFY(!row.subtitle());
    QVERIFY(row.findChild<TextBlock *>(QStringLiteral("settingsSubtitle"))->isHidden());
    // With the title alone, the 32-high control is the tallest item, so the row is 32 + 22 = 54.
    QCOMPARE(row.height(), 32 + 22);
    const QRect titleRect = geometryIn(title, &row);
    const QRect controlRect = geometryIn(row.trailing(), &row);
    // One pixel of slack allows for rounding when centring the title; the badge below must match
    // exactly.
    QVERIFY2(qAbs(titleRect.center().y() - controlRect.center().y()) <= 1,
             qPrintable(QStringLiteral("%1 vs %2")
                                .arg(titleRect.center().y())
                                .arg(controlRect.center().y())));
    QCOMPARE(geometryIn(row.badge(), &row).center().y(), controlRect.center().y());
}

void TestCardRows::wideControlKeepsItsWidth()
{
    CardRow row(QStringLiteral("terminal.fill"),
                blue,
                QStringLiteral("Command-line control"),
                longSubtitle,
                fixedControl(260, 24));
    SettingsTest::showAtWidth(&row, 420);
    auto *subtitle = row.findChild<TextBlock *>(QStringLiteral("settingsSubtitle"));
    QCOMPARE(row.trailing()->width(), 260);
    const QRect column = geometryIn(row.textColumn(), &row);
    QCOMPARE(column.left(), 52);
    // 420 - 14 - 260 - 12 - 52 = 82 pixels are left for the text, because the control is not
    // shrunk.
    QCOMPARE(column.width(), 420 - 14 - 260 - 12 - 52);
    // The subtitle wraps into what is left and is never cut.
    QVERIFY(subtitle->shownLineCount() > 3);
    QVERIFY(!subtitle->isTruncated());
    // The subtitle got its full wrapped height for its width, so no line was cut off.
    QCOMPARE(subtitle->height(), subtitle->heightForWidth(subtitle->width()));
    QCOMPARE(row.height(), column.height() + 22);
}

void TestCardRows::subtitleChangesShowAndHide()
{
    // No symbol, no colours, no subtitle and a null control: the row must still lay out with
    // nothing at either end.
    CardRow row(std::nullopt, {}, QStringLiteral("Title"), std::nullopt, nullptr);
    SettingsTest::showAtWidth(&row, 300);
    const int titleOnly = row.heightForWidth(300);
    row.setSubtitle(QStringLiteral("Now with a subtitle"));
    // Lets pending layout updates apply before the height is measured again.
    QApplication::processEvents();
    QCOMPARE(row.subtitle(), std::optional<QString>(QStringLiteral("Now with a subtitle")));
    QVERIFY(row.heightForWidth(300) > titleOnly);
    row.setSubtitle(std::nullopt);
    QApplication::processEvents();
    // Removing the subtitle must bring back exactly the title-only height.
    QCOMPARE(row.heightForWidth(300), titleOnly);
    // A row built without a symbol can gain one later, which shows the badge.
    row.setSymbol(QStringLiteral("star.fill"), blue);
    QVERIFY(!row.badge()->isHidden());
}

void TestCardRows::toggleFlipChangesOnlyTheValue()
{
    ToggleRow row(QStringLiteral("bell.fill"),
                  blue,
                  QStringLiteral("Failure notifications"),
                  std::nullopt,
                  false);
    SettingsTest::showAtWidth(&row, 400);
    auto *toggle = row.findChild<ToggleSwitch *>(QStringLiteral("settingsSwitch"));
    QVERIFY(toggle);
    // The switch takes the title as its accessible name and carries no visible text of its own.
    QCOMPARE(toggle->accessibleName(), QStringLiteral("Failure notifications"));
    QVERIFY(toggle->text().isEmpty());
    QCOMPARE(geometryIn(toggle, &row).right(), 400 - 14 - 1);

    QSignalSpy changed(&row, &ToggleRow::isOnChanged);
    QSignalSpy byUser(&row, &ToggleRow::toggledByUser);
    // A click flips the value and emits each of the two signals once, the first with the new
    // value.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(row.isOn());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toBool(), true);
    QCOMPARE(byUser.count(), 1);

    toggle->setFocus();
    // Space on the focused switch flips it back, emitting both signals a second time.
    QTest::keyClick(toggle, Qt::Key_Space);
    QVERIFY(!row.isOn());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(byUser.count(), 2);
}

void TestCardRows::toggleFollowsValueSetElsewhere()
{
    ToggleRow row(QStringLiteral("bell.fill"), blue, QStringLiteral("Notify"), std::nullopt, true);
    QVERIFY(row.toggleSwitch()->isChecked());
    QSignalSpy changed(&row, &ToggleRow::isOnChanged);
    QSignalSpy byUser(&row, &ToggleRow::toggledByUser);
    // Setting the value it already has emits nothing.
    row.setOn(true);
    QCOMPARE(changed.count(), 0);
    // A write through the property system updates the switch and emits isOnChanged, but not
    // toggledByUser, which only counts user actions.
    row.setProperty("isOn", false);
    QVERIFY(!row.toggleSwitch()->isChecked());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(byUser.count(), 0);
}

void TestCardRows::anOffSwitchStandsOutOnItsCard_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << QApplication::style()->standardPalette();
    QTest::newRow("dark") << QuillstemTest::darkPalette();
    QPalette raised = QuillstemTest::darkPalette();
    // Makes the cards lighter than the window, which is the hardest case for a dark track to stand
    // out.
    raised.setColor(QPalette::Base, QColor(58, 58, 60));
    QTest::newRow("dark, cards lighter than the window") << raised;
}

void TestCardRows::anOffSwitchStandsOutOnItsCard()
{
    QFETCH(QPalette, palette);
    auto *row = new ToggleRow(
            QStringLiteral("bell.fill"), blue, QStringLiteral("Notify"), std::nullopt, false);
    // The row is placed in a card, so the grabbed image shows the track against the card surface
    // it is drawn on.
    Card card({row});
    card.setPalette(palette);
    SettingsTest::showAtWidth(&card, 400);
    const QImage drawn = card.grab().toImage();
    const QRect toggle = geometryIn(row->toggleSwitch(), &card);
    // Off, the knob is at the left end: the right half is the track alone; the switch's own
    // corner is the card.
    const QColor track = drawn.pixelColor(toggle.center() + QPoint(toggle.width() / 4, 0));
    const QColor surface = drawn.pixelColor(toggle.topLeft());
    // The track must reach the palette's symbol contrast against the card in every palette row.
    QVERIFY2(Palette::contrastRatio(track, surface) >= Palette::symbolContrast,
             qPrintable(QStringLiteral("track %1 on card %2: %3:1")
                                .arg(track.name(), surface.name())
                                .arg(Palette::contrastRatio(track, surface))));
}

void TestCardRows::subRowGeometry_data()
{
    QTest::addColumn<std::optional<QString>>("label");
    QTest::addColumn<qreal>("inset");

    // An inset of 52 lines the caption up with text that follows a badge.
    QTest::newRow("label at the badged text")
            << std::optional<QString>(QStringLiteral("Shortcut")) << qreal(52);
    QTest::newRow("label at the card edge")
            << std::optional<QString>(QStringLiteral("Shortcut")) << qreal(0);
    // With no label the caption is hidden, so the inset has nothing to position.
    QTest::newRow("no label") << std::optional<QString>() << qreal(52);
}

void TestCardRows::subRowGeometry()
{
    QFETCH(std::optional<QString>, label);
    QFETCH(qreal, inset);

    auto *button = new QPushButton(QStringLiteral("Reset"));
    CardSubRow row(label, inset, button);
    SettingsTest::showAtWidth(&row, 420);
    auto *caption = row.findChild<TextBlock *>(QStringLiteral("settingsLabel"));
    QVERIFY(caption);
    // The caption child always exists; only its visibility follows the label.
    QCOMPARE(caption->isVisible(), label.has_value());
    QCOMPARE(row.label(), label);
    if (label) {
        // The inset is a qreal, but the caption must land on its whole-pixel value.
        QCOMPARE(caption->geometry().left(), int(inset));
        QCOMPARE(caption->font().pixelSize(), 12);
        QCOMPARE(caption->tone(), TextBlock::Tone::secondary);
    }
    // Flush with the controls of the rows above: 14 from the trailing edge, with or without label.
    QCOMPARE(button->geometry().right(), 420 - 14 - 1);
    // The button keeps its size-hint width rather than stretching into the free space.
    QCOMPARE(button->width(), button->sizeHint().width());
    // The row adds 18 of vertical padding in total around the button.
    QCOMPARE(row.height(), button->height() + 18);
}

// Registers the test class with the shared test main declared in main.cpp.
QS_REGISTER_TEST(TestCardRows);
#include "tst_CardRows.moc"
