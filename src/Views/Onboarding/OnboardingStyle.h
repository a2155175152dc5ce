#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class QLabel;
class QMargins;
class QVBoxLayout;
class QWidget;
class QPainter;
class QPalette;
class QPushButton;
class QScrollArea;
class QRectF;

// The text styles and translucent surfaces the walkthrough's pages are set in, beyond the
// widget kit's type scale. Sizes are pixels, as everywhere in our windows.
namespace OnboardingStyle {

// The large bold titles; the desktop has no rounded face, so the system face stands in.
[[nodiscard]] QFont titleFont(int pixelSize);
[[nodiscard]] QFont title3Font(QFont::Weight weight = QFont::Normal); // 15
[[nodiscard]] QFont headlineFont(); // 13, semibold
[[nodiscard]] QFont subheadlineFont(QFont::Weight weight = QFont::Normal); // 11
[[nodiscard]] QFont captionFont(QFont::Weight weight = QFont::Normal); // 10

// The translucent fill behind tiles and bars: `thick` is more opaque than the regular one.
[[nodiscard]] QColor materialColor(const QPalette &palette, bool thick = false);

// The tiles' card: the translucent material in a continuous rounded rectangle with a hairline
// of the primary colour at `borderOpacity` inside its edge, in the colours of `palette` (the
// tile's own).
void paintCard(QPainter &painter,
               const QRectF &rect,
               qreal radius,
               qreal borderOpacity,
               const QPalette &palette);

enum class Tone { primary, secondary, tertiary };
[[nodiscard]] QColor toneColor(const QPalette &palette, Tone tone);

// A paragraph shown exactly as given, wrapping at word boundaries; centred lines when asked.
// `maximumWidth` of 0 leaves the width to the layout.
QLabel *paragraph(
        const QString &text, const QFont &font, Tone tone, bool centred, int maximumWidth = 0);
// The semibold title and the secondary detail under it of a tile or an instruction row.
QLabel *rowTitle(const QString &text);
QLabel *rowDetail(const QString &text);

// The column every content page is laid out in: the page's padding, its parts centred, and the
// whole column centred in the page area (the caller ends it with addStretch). Parts are added
// with explicit spacing, the layout's own is 0. On a screen too short for the page, the padding
// above and below gives way before the page has to scroll.
QVBoxLayout *pageColumn(QWidget *page, const QMargins &padding);

// Adds a part centred in the column that takes the column's width up to its own maximum width
// (a wrapped paragraph, a row of tiles), so that its height follows the width it really gets.
void addCentred(QVBoxLayout *column, QWidget *part);

// A setup page's button; Return belongs to the footer's primary button, never to this one.
QPushButton *button(const QString &objectName, const QString &title, const QString &help = {});
// The leading texts of a card row: a title over a caption line.
QVBoxLayout *titleAndCaption(QWidget *title, QWidget *caption, int spacing);

// The filled accent look of a step's main button: the accent deepened as far as it must be for
// its white title to read, in either appearance.
void makeProminent(QPushButton *button);
// A frameless area that scrolls `content` over the backdrop, which shows through. Tab goes to the
// controls inside, which the area scrolls into view: the area itself is no stop of its own.
QScrollArea *scrollArea(const QString &objectName, QWidget *content);

// A label's text in a tone of the palette it sits in, in either appearance.
void setTone(QLabel *label, Tone tone);
// A label's text in a hue, deepened or lightened as far as it must be to read on the window.
void setTint(QLabel *label, const QColor &tint);

// A symbol painted with the walkthrough's gradient, centred in `rect` at the largest size that
// fits.
// `surfaces`, when given, are what the symbol may land on: both ends of the gradient are
// deepened or lightened until the symbol reads on each of them.
void paintGradientSymbol(QPainter &painter,
                         const QRectF &rect,
                         const QString &symbolName,
                         const QList<QColor> &surfaces = {});
// What a symbol drawn over `fill` lands on somewhere on a page: the backdrop's ground and its
// glows, bare or under a tile's card, with `fill` over them.
[[nodiscard]] QList<QColor> surfacesUnder(const QPalette &palette, const QColor &fill);

} // namespace OnboardingStyle
