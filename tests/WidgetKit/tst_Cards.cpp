/*
 * Exercises the card widgets through rendering, geometry and interaction: the symbol lookup that
 * badges and messages paint through, icon badges, the continuous rounded-rectangle path, cards
 * that stack rows with dividers, message and notice cards, and text blocks that cut long text.
 * Most tests build a widget and lay it out at a fixed width with SettingsTest::showAtWidth. They
 * then compare child geometry or pixels sampled from SettingsTest::render. initTestCase installs
 * the glyph resolver that symbol names depend on. symbolResolver resets that resolver and installs
 * it again before returning, so tests that run after it still find their symbols.
 */
#include "KitTestSupport.h"
#include "Look/Palette.h"
#include "WidgetKit/Card.h"
#include "WidgetKit/CardDivider.h"
#include "WidgetKit/CardMessage.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/IconBadge.h"
#include "WidgetKit/NoticeCard.h"
#include "WidgetKit/SymbolImageView.h"
#include "WidgetKit/TextBlock.h"
#include "support/TestMain.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGraphicsDropShadowEffect>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <memory>

namespace {

const QString longText = QStringLiteral(
        "The launcher at /usr/local/bin/quillstem-with-a-very-long-name-that-cannot-break was "
        "installed by something else, so it is left alone until you replace it yourself.");

// Compares reals with an absolute tolerance of 0.001, which suits alpha values such as 0.06 that
// may not come back exactly from a QColor.
bool nearly(qreal actual, qreal expected)
{
    return qAbs(actual - expected) < 0.001;
}

// Compares only red, green and blue, each within the tolerance, and ignores alpha. With tolerance
// 3, (100,100,100) matches (103,97,100) but not (104,100,100).
bool sameRgb(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void symbolResolver();
    void badgeColors_data();
    void badgeColors();
    void badgeSizes();
    void continuousCornersStayInside();
    void dividerInset_data();
    void dividerInset();
    void cardStacksRowsWithoutSpacing();
    void cardMessageWrapsAndKeepsSymbolAtTop();
    void cardMessageIsSelectable();
    void cutTextShowsWholeOnHoverAndCopies_data();
    void cutTextShowsWholeOnHoverAndCopies();
    void noticeCardLayoutAndColors();
};

void TestCards::initTestCase()
{
    // Runs once before any test function, so badges and messages can find symbols by name in every
    // test.
    SettingsTest::useGlyphResolver();
}

void TestCards::symbolResolver()
{
    // Until the application installs its lookup, names go to the icon theme (empty here).
    SymbolResolver::reset();
    // With no resolver installed the lookup returns a null icon, because the icon theme offers
    // nothing here.
    QVERIFY(SymbolResolver::icon(QStringLiteral("gearshape.fill")).isNull());
    QStringList asked;
    // The resolver records each name it is asked for, so the test can prove which lookups actually
    // reached it.
    SymbolResolver::setResolver([&asked](const QString &name) {
        asked.append(name);
        return SettingsTest::glyphIcon(name);
    });
    QVERIFY(!SymbolResolver::icon(QStringLiteral("gearshape.fill")).isNull());
    // An empty name yields a null icon without calling the resolver: asked still holds only one
    // name afterwards.
    QVERIFY(SymbolResolver::icon(QString()).isNull());
    QCOMPARE(asked, QStringList{QStringLiteral("gearshape.fill")});

    // Drawn as a template: the symbol's shape in the given colour, whatever its own colours.
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so any pixel the paint leaves untouched keeps alpha 0.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    SymbolResolver::paint(painter, QRectF(0, 0, 20, 20), QStringLiteral("star"), Qt::red);
    painter.end();
    // A point inside the star takes the requested red and the corner stays transparent, so only
    // the symbol's shape is filled.
    QCOMPARE(image.pixelColor(5, 10), QColor(Qt::red));
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    // Reinstalls the glyph resolver, because this test reset it and later tests still need
    // symbols.
    SettingsTest::useGlyphResolver();
}

void TestCards::badgeColors_data()
{
    QTest::addColumn<QList<QColor>>("colors");
    QTest::addColumn<QColor>("top");
    QTest::addColumn<QColor>("bottom");

    const QColor gray(142, 142, 147);
    // An empty list falls back to gray (142,142,147) at both ends of the gradient and in the
    // shadow.
    QTest::newRow("no colours: gray tile, gray shadow") << QList<QColor>{} << gray << gray;
    QTest::newRow("one colour: flat")
            << QList<QColor>{QColor(Qt::blue)} << QColor(Qt::blue) << QColor(Qt::blue);
    QTest::newRow("two colours: shadow takes the bottom one")
            << QList<QColor>{QColor(255, 0, 0), QColor(0, 0, 255)} << QColor(255, 0, 0)
            << QColor(0, 0, 255);
    QTest::newRow("three colours: last is the bottom")
            << QList<QColor>{QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)}
            << QColor(255, 0, 0) << QColor(0, 0, 255);
}

void TestCards::badgeColors()
{
    QFETCH(QList<QColor>, colors);
    QFETCH(QColor, top);
    QFETCH(QColor, bottom);

    // gradientColors turns the given list into the drawn stops; only the first and last stops are
    // checked.
    const QList<QColor> drawn = IconBadge::gradientColors(colors);
    QCOMPARE(drawn.first(), top);
    QCOMPARE(drawn.last(), bottom);
    // The expected shadow is the bottom colour at 25% opacity, for example blue at alpha 0.25 in
    // the two-colour row.
    QColor shadow = bottom;
    shadow.setAlphaF(0.25);
    QCOMPARE(IconBadge::shadowColor(colors), shadow);

    // No symbol, so the tile's own pixels show: first colour at the top, last at the bottom.
    IconBadge badge(QString(), colors, 26, 6.5);
    const auto *effect = qobject_cast<QGraphicsDropShadowEffect *>(badge.graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->color(), shadow);
    QCOMPARE(effect->offset(), QPointF(0, 1));
    // Removes the shadow before rendering, so the sampled edge pixels come from the tile alone.
    badge.setGraphicsEffect(nullptr);
    const QImage image = SettingsTest::render(&badge);
    // Samples the middle of the top and bottom pixel rows of the 26-pixel tile, within 12 per
    // channel.
    QVERIFY2(sameRgb(image.pixelColor(13, 0), top, 12), qPrintable(image.pixelColor(13, 0).name()));
    QVERIFY2(sameRgb(image.pixelColor(13, 25), bottom, 12),
             qPrintable(image.pixelColor(13, 25).name()));
}

void TestCards::badgeSizes()
{
    // A badge is a fixed square of the given side, so 26 gives 26 by 26.
    IconBadge row(QStringLiteral("gearshape.fill"), {Qt::gray}, 26, 6.5);
    QCOMPARE(row.size(), QSize(26, 26));
    // The symbol is 0.52 of the tile side: 26 × 0.52 = 13.52 and 20 × 0.52 = 10.4.
    QCOMPARE(IconBadge::symbolSize(26), 13.52);
    QCOMPARE(IconBadge::symbolSize(20), 10.4);

    // The symbol is white in the middle of the tile.
    row.setGraphicsEffect(nullptr);
    // The shadow was removed so that only the badge renders; the sample 8 pixels left of centre
    // lands on the white symbol.
    const QImage image = SettingsTest::render(&row, 2);
    QCOMPARE(image.pixelColor(image.width() / 2 - 8, image.height() / 2), QColor(Qt::white));
}

void TestCards::continuousCornersStayInside()
{
    const QRectF rect(10, 20, 300, 80);
    const QPainterPath path = ContinuousShape::continuousRoundedRect(rect, 12);
    // Every edge of the bounding box matches the rectangle, so the path fills it exactly and never
    // spills past it.
    QVERIFY(qAbs(path.boundingRect().left() - rect.left()) < 1e-6);
    QVERIFY(qAbs(path.boundingRect().right() - rect.right()) < 1e-6);
    QVERIFY(qAbs(path.boundingRect().top() - rect.top()) < 1e-6);
    QVERIFY(qAbs(path.boundingRect().bottom() - rect.bottom()) < 1e-6);
    QVERIFY(path.contains(rect.center()));
    // One pixel in from a corner lies outside the path, so the corners are cut rather than square.
    QVERIFY(!path.contains(rect.topLeft() + QPointF(1, 1)));
    QVERIFY(!path.contains(rect.bottomRight() - QPointF(1, 1)));
    // Half a pixel below the middle of the top edge lies inside the path, so the straight edges
    // reach the rectangle's border.
    QVERIFY(path.contains(QPointF(rect.center().x(), rect.top() + 0.5)));

    // A radius too large for the shape is limited so the corners never cross.
    QCOMPARE(ContinuousShape::effectiveRadius(QRectF(0, 0, 20, 20), 100),
             10 / ContinuousShape::cornerExtent);
    // The limit for a 20-pixel square is half its side, 10, divided by cornerExtent, so a
    // requested 100 is cut down to that. A radius of 6.5 on a 26-pixel square is within its limit
    // and comes back unchanged.
    QCOMPARE(ContinuousShape::effectiveRadius(QRectF(0, 0, 26, 26), 6.5), 6.5);
}

void TestCards::dividerInset_data()
{
    QTest::addColumn<qreal>("inset");
    // 52 is the inset used under badged rows, as in the stacking test below; 0 checks that a
    // divider with no inset runs across the full width.
    QTest::newRow("badged row text") << qreal(52);
    QTest::newRow("zero spans the card") << qreal(0);
}

void TestCards::dividerInset()
{
    QFETCH(qreal, inset);
    // The card becomes the parent of the widgets passed in, which is why findChild can find the
    // divider under it.
    Card card({new QWidget, new CardDivider(inset), new QWidget});
    SettingsTest::showAtWidth(&card, 400);
    auto *divider = card.findChild<CardDivider *>();
    QVERIFY(divider);
    QCOMPARE(divider->width(), 400);
    QCOMPARE(divider->height(), 1);
    // The line starts at the inset and runs to the right edge. With inset 52 it is 348 wide; with
    // 0 it is all 400.
    QCOMPARE(divider->lineRect(), QRectF(inset, 0, 400 - inset, 1));
    // The line's alpha is 0.1 × 0.6 = 0.06, checked with nearly because of rounding.
    QVERIFY(nearly(divider->lineColor().alphaF(), 0.1 * 0.6));
}

void TestCards::cardStacksRowsWithoutSpacing()
{
    auto *first = new QWidget;
    first->setFixedHeight(40);
    auto *second = new QWidget;
    second->setFixedHeight(30);
    Card card({first, new CardDivider(52), second});
    SettingsTest::showAtWidth(&card, 300);
    // Rows sit directly on one another with the 1-pixel divider between them: 40 + 1 + 30 = 71.
    QCOMPARE(card.height(), 71);
    QCOMPARE(first->geometry(), QRect(0, 0, 300, 40));
    // The second row starts just under the divider, at 40 + 1 = 41.
    QCOMPARE(second->geometry(), QRect(0, 41, 300, 30));

    auto *effect = qobject_cast<QGraphicsDropShadowEffect *>(card.graphicsEffect());
    QVERIFY(effect);
    // The card carries a drop shadow at alpha 0.06, offset 2 pixels downward.
    QVERIFY(nearly(effect->color().alphaF(), 0.06));
    QCOMPARE(effect->offset(), QPointF(0, 2));

    // New content replaces the old rows, which go away.
    QPointer<QWidget> gone = first;
    auto *replacement = new QWidget;
    replacement->setFixedHeight(20);
    // first is absent from the new list, so it is deleted. second is listed again, so it survives
    // and becomes the first row.
    card.setContent({second, replacement});
    QVERIFY(!gone);
    QCOMPARE(card.content(), (QList<QWidget *>{second, replacement}));
}

void TestCards::cardMessageWrapsAndKeepsSymbolAtTop()
{
    // A one-line message gives the height that the wrapped message must exceed.
    CardMessage shortMessage(QStringLiteral("info.circle"), Qt::blue, QStringLiteral("Ready."));
    SettingsTest::showAtWidth(&shortMessage, 360);
    CardMessage longMessage(QStringLiteral("info.circle"), Qt::blue, longText);
    SettingsTest::showAtWidth(&longMessage, 360);

    // Children are found by object name, so CardMessage must keep these names for the test to find
    // them.
    auto *text = longMessage.findChild<TextBlock *>(QStringLiteral("settingsMessage"));
    auto *symbol = longMessage.findChild<SymbolImageView *>(QStringLiteral("settingsSymbol"));
    QVERIFY(text && symbol);
    // The symbol sits 14 from the left and 11 from the top. The text starts after it at 14 + 13 +
    // 9 = 36.
    QCOMPARE(symbol->geometry().topLeft(), QPoint(14, 11));
    QCOMPARE(text->geometry().left(), 14 + 13 + 9);
    QCOMPARE(text->geometry().top(), 11);
    // right() is inclusive, so a 14-pixel trailing padding in a width of 360 ends at 345.
    QCOMPARE(text->geometry().right(), 360 - 14 - 1);
    QVERIFY(text->shownLineCount() >= 3);
    QVERIFY(!text->isTruncated());
    // The text takes exactly the height its width needs, so no wrapped line is clipped.
    QCOMPARE(text->height(), text->heightForWidth(text->width()));
    // The card adds 22 to the text's height: 11 above, matching the text's top, and 11 below.
    QCOMPARE(longMessage.height(), text->height() + 22);
    QVERIFY(longMessage.height() > shortMessage.height());
    // Message text uses the palette's secondary colour, while the symbol keeps the colour passed
    // in.
    QCOMPARE(text->textColor(), Palette::secondaryColor(text->palette()));
    QCOMPARE(symbol->color(), QColor(Qt::blue));
}

void TestCards::cardMessageIsSelectable()
{
    CardMessage message(
            QStringLiteral("info.circle"), Qt::blue, QStringLiteral("Copy me, please."));
    SettingsTest::showAtWidth(&message, 360);
    // The card's accessible name is the message itself, and the symbol has no accessible name of
    // its own.
    QCOMPARE(message.accessibleName(), QStringLiteral("Copy me, please."));
    auto *symbol = message.findChild<SymbolImageView *>(QStringLiteral("settingsSymbol"));
    QVERIFY(symbol->accessibleName().isEmpty());

    auto *text = message.findChild<TextBlock *>(QStringLiteral("settingsMessage"));
    QVERIFY(text->isSelectable());
    // Dragging along row 5 from the left edge to the last column selects the whole one-line
    // message.
    QTest::mousePress(text, Qt::LeftButton, {}, QPoint(0, 5));
    QTest::mouseMove(text, QPoint(text->width() - 1, 5));
    QCOMPARE(text->selectedText(), QStringLiteral("Copy me, please."));
    text->setFocus();
    // With focus on the text block, the platform's copy shortcut puts the selection on the
    // clipboard.
    QTest::keySequence(text, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Copy me, please."));
}

void TestCards::noticeCardLayoutAndColors()
{
    NoticeCard notice(QStringLiteral("exclamationmark.triangle.fill"),
                      QColor(255, 149, 0),
                      QStringLiteral("Launcher conflict"),
                      longText);
    SettingsTest::showAtWidth(&notice, 420);
    auto *symbol = notice.findChild<SymbolImageView *>(QStringLiteral("settingsSymbol"));
    auto *title = notice.findChild<TextBlock *>(QStringLiteral("settingsTitle"));
    auto *message = notice.findChild<TextBlock *>(QStringLiteral("settingsMessage"));
    QVERIFY(symbol && title && message);
    // The warning symbol is a 15-pixel square inset 14 on both axes. The title starts after it at
    // 14 + 15 + 11 = 40.
    QCOMPARE(symbol->geometry(), QRect(14, 14, 15, 15));
    QCOMPARE(title->geometry().topLeft(), QPoint(14 + 15 + 11, 14));
    // bottom() is inclusive, so bottom() + 1 is the first row under the title, and the message
    // begins 3 pixels below that.
    QCOMPARE(message->geometry().top(), title->geometry().bottom() + 1 + 3);
    QCOMPARE(message->geometry().right(), 420 - 14 - 1);
    // The notice ends 14 pixels below the message, matching its 14-pixel top inset.
    QCOMPARE(notice.height(), message->geometry().bottom() + 1 + 14);
    QVERIFY(message->shownLineCount() >= 2);
    QVERIFY(!message->isTruncated());
    // The title is drawn at 12 pixels and the message at 11.
    QCOMPARE(title->font().pixelSize(), 12);
    QCOMPARE(message->font().pixelSize(), 11);

    // Fill and border are the tint at alpha 0.09 and 0.28, and unlike Card the notice has no
    // shadow.
    QVERIFY(nearly(notice.fillColor().alphaF(), 0.09));
    QVERIFY(nearly(notice.borderColor().alphaF(), 0.28));
    QVERIFY(!notice.graphicsEffect());
    // The wash is the tint at 9 % over the window: faintly orange in the middle of the notice.
    const QImage image = SettingsTest::render(&notice);
    // Samples 6 pixels in from the left and bottom edges, inside the border.
    const QColor wash = image.pixelColor(6, notice.height() - 6);
    // The tint is (255,149,0), so even a faint wash leaves red above blue.
    QVERIFY2(wash.red() > wash.blue(), qPrintable(wash.name()));
    // The title serves as the notice's accessible name and the full message as its description.
    QCOMPARE(notice.accessibleName(), QStringLiteral("Launcher conflict"));
    QCOMPARE(notice.accessibleDescription(), longText);
}

void TestCards::cutTextShowsWholeOnHoverAndCopies_data()
{
    // lines is the maximum line count, where 0 leaves the text uncut. selectsPart drags over the
    // first 7 characters before the hover and menu checks.
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("selectable");
    QTest::addColumn<bool>("selectsPart");
    QTest::addColumn<bool>("tipsWhole");
    // Empty when no menu is offered.
    QTest::addColumn<QString>("copied");
    QTest::newRow("cut at two lines: the tip and Copy give all of it")
            << 2 << false << false << true << longText;
    QTest::newRow("shown whole: nothing more to show, nothing offered")
            << 0 << false << false << false << QString();
    QTest::newRow("selectable and cut: all of it") << 2 << true << false << true << longText;
    // With no limit the text is not cut, so no tip appears, and the menu copies only the 7
    // selected characters.
    QTest::newRow("selectable, a part selected: that part")
            << 0 << true << true << false << longText.first(7);
}

void TestCards::cutTextShowsWholeOnHoverAndCopies()
{
    QFETCH(int, lines);
    QFETCH(bool, selectable);
    QFETCH(bool, selectsPart);
    QFETCH(bool, tipsWhole);
    QFETCH(QString, copied);
    TextBlock text(longText, QApplication::font());
    // At 260 pixels wide a limit of 2 lines cuts longText, while 0 shows all of it.
    text.setMaximumLineCount(lines);
    text.setSelectable(selectable);
    SettingsTest::showAtWidth(&text, 260);
    // Truncation follows the limit alone: every row with a limit cuts this text at this width.
    QCOMPARE(text.isTruncated(), lines > 0);
    if (selectsPart) {
        QTest::mousePress(&text, Qt::LeftButton, Qt::NoModifier, QPoint(0, 4));
        // The drag ends at the advance width of the first 7 characters, so the selection covers
        // exactly those.
        const int end = QFontMetrics(text.font()).horizontalAdvance(longText.first(7));
        QTest::mouseMove(&text, QPoint(end, 4));
        QTest::mouseRelease(&text, Qt::LeftButton, Qt::NoModifier, QPoint(end, 4));
        QCOMPARE(text.selectedText(), copied);
    }

    const QPoint inside(10, 5);
    // Sends the tooltip request directly instead of waiting for a hover delay.
    QHelpEvent hover(QEvent::ToolTip, inside, text.mapToGlobal(inside));
    QApplication::sendEvent(&text, &hover);
    QCOMPARE(QToolTip::isVisible(), tipsWhole);
    // The tip holds HTML, so it is turned back into plain text before it is compared with the
    // whole string.
    if (tipsWhole)
        QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), longText);
    // Hides the tip so it cannot carry over into the next data row.
    QToolTip::hideText();

    // Clearing the clipboard first means a copy left by an earlier row cannot satisfy the final
    // comparison.
    QApplication::clipboard()->clear();
    QContextMenuEvent press(QContextMenuEvent::Mouse, inside, text.mapToGlobal(inside));
    QApplication::sendEvent(&text, &press);
    // An offered menu becomes the active popup. An empty expected copy means no menu should open.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QCOMPARE(menu != nullptr, !copied.isEmpty());
    if (!menu)
        return;
    QCOMPARE(menu->objectName(), QStringLiteral("textBlockMenu"));
    // The copy action is found by object name and triggered directly. The menu is then closed so
    // no popup stays open for the next row.
    menu->findChild<QAction *>(QStringLiteral("textBlockCopy"))->trigger();
    menu->close();
    QCOMPARE(QApplication::clipboard()->text(), copied);
}

QS_REGISTER_TEST(TestCards);
#include "tst_Cards.moc"
