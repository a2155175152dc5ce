/*
 * Lays the text out afresh with QTextLayout whenever a size, a paint or a hit test needs it.
 * layoutLines() is the one place that wraps the text, counts lines and builds the elided last
 * line, and sizeHint, heightForWidth, paintEvent, cursorAt and isTruncated all read its result.
 * The colour is worked out at paint time from the override, the tint, the tone and the fade. The
 * selection is a pair of character offsets into m_text, moved by the mouse and keys and reset when
 * the text changes or selecting is switched off.
 */
#include "TextBlock.h"

#include "KitStyle.h"
#include "Look/Palette.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Shortest width a wrapping text accepts before its lines get absurd.
constexpr int minimumCharacters = 4;

// Newlines become Unicode line separators so QTextLayout breaks there. Each swap is one character
// for one, so offsets in the layout stay equal to offsets in m_text, which selection and elision
// rely on.
QString displayText(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return shown;
}

} // namespace

// The result of one layout pass: natural counts every line the text takes, shown counts those
// within the limit, and height sums only the shown lines.
struct TextBlock::Lines
{
    std::unique_ptr<QTextLayout> layout;
    int natural = 0;
    int shown = 0;
    // When lines were cut, the last shown line is drawn from this text instead of the layout.
    std::optional<QString> elidedLast;
    qreal height = 0;
};

TextBlock::TextBlock(const QString &text, const QFont &font, Tone tone, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_tone(tone)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

TextBlock::~TextBlock() = default;

void TextBlock::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // Offsets into the old text would point at unrelated characters of the new one, so the
    // selection collapses to the start.
    m_selectionAnchor = m_selectionCursor = 0;
    textChanged();
}

void TextBlock::setTone(Tone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    update();
}

void TextBlock::setColorOverride(std::optional<QColor> color)
{
    if (color == m_colorOverride)
        return;
    m_colorOverride = color;
    update();
}

void TextBlock::setTint(std::optional<QColor> tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

void TextBlock::setFade(qreal opacity)
{
    if (qFuzzyCompare(opacity, m_fade))
        return;
    m_fade = opacity;
    update();
}

QColor TextBlock::textColor() const
{
    QColor color = Palette::primaryColor(palette());
    // Precedence: an override wins outright, then a tint made legible on the surface, then the
    // tone, with primary as the fallback.
    if (m_colorOverride) {
        color = *m_colorOverride;
    } else if (m_tint) {
        color = Palette::legible(*m_tint, KitStyle::surface(this));
    } else if (m_tone == Tone::secondary) {
        color = Palette::secondaryColor(palette());
    } else if (m_tone == Tone::tertiary) {
        color = Palette::tertiaryColor(palette());
    }
    // The fade applies on top of whichever colour was chosen, the override included. With a fade
    // of 0.4 the colour is taken at 40% opacity and then passed through legible() against the
    // surface.
    if (m_fade < 1)
        color = Palette::legible(Palette::withOpacity(color, m_fade), KitStyle::surface(this));
    return color;
}

void TextBlock::setMaximumLineCount(int lines)
{
    // A negative limit clamps to 0, which means no limit.
    lines = std::max(0, lines);
    if (lines == m_maximumLineCount)
        return;
    m_maximumLineCount = lines;
    textChanged();
}

void TextBlock::setSelectable(bool selectable)
{
    m_selectable = selectable;
    // ClickFocus lets the block take the keyboard, for Copy and Select All, only after a click.
    setFocusPolicy(selectable ? Qt::ClickFocus : Qt::NoFocus);
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    if (!selectable)
        m_selectionAnchor = m_selectionCursor = 0;
    update();
}

TextBlock::Lines TextBlock::layoutLines(int width) const
{
    Lines lines;
    lines.layout = std::make_unique<QTextLayout>(displayText(m_text), font());
    // An empty text gets a layout with no lines, so natural, shown and height stay 0 and
    // paintEvent draws nothing.
    if (m_text.isEmpty())
        return lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    lines.layout->setTextOption(option);
    // Widths below 1 are raised to 1 before laying out.
    const qreal lineWidth = std::max(1, width);
    qreal y = 0;
    lines.layout->beginLayout();
    // Every line is created and counted, even past the limit, so natural is the full count; only
    // lines within the limit advance y. With a limit of 2 and a text that needs 5 lines, natural
    // is 5, shown is 2 and height covers the first two lines.
    for (QTextLine line = lines.layout->createLine(); line.isValid();
         line = lines.layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        ++lines.natural;
        if (m_maximumLineCount == 0 || lines.natural <= m_maximumLineCount) {
            y += line.height();
            lines.shown = lines.natural;
        }
    }
    lines.layout->endLayout();
    lines.height = y;
    if (lines.shown < lines.natural) {
        // Everything from the start of the last shown line onward is set as a single line, with
        // its newlines made spaces, and elided to the line width. For "a\nb\nc" with a limit of 2
        // at a wide width, the rest is "b c", which fits whole.
        const QTextLine last = lines.layout->lineAt(lines.shown - 1);
        QString rest = m_text.mid(last.textStart());
        rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The rest joined onto the last line: when it still fits (the cut came from a line
        // break), everything is shown; otherwise it ends in an ellipsis.
        const QString shown = QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, lineWidth);
        lines.elidedLast = shown;
    }
    return lines;
}

int TextBlock::naturalLineCount(int width) const
{
    return layoutLines(width).natural;
}

int TextBlock::shownLineCount(int width) const
{
    return layoutLines(width).shown;
}

bool TextBlock::isTruncated() const
{
    const Lines lines = layoutLines(width());
    return lines.shown < lines.natural;
}

QString TextBlock::selectedText() const
{
    // The anchor and cursor can come in either order, because dragging leftward puts the cursor
    // before the anchor.
    const int from = std::min(m_selectionAnchor, m_selectionCursor);
    const int to = std::max(m_selectionAnchor, m_selectionCursor);
    return m_text.mid(from, to - from);
}

void TextBlock::selectAll()
{
    if (!m_selectable)
        return;
    m_selectionAnchor = 0;
    m_selectionCursor = int(m_text.size());
    update();
}

QSize TextBlock::sizeHint() const
{
    if (m_text.isEmpty())
        return {0, 0};
    // Measured with no wrapping (a line width of 1e6), so the preferred width is that of the
    // widest paragraph; the height is then whatever that width needs under the line limit.
    QTextLayout unwrapped(displayText(m_text), font());
    qreal widest = 0;
    unwrapped.beginLayout();
    for (QTextLine line = unwrapped.createLine(); line.isValid(); line = unwrapped.createLine()) {
        line.setLineWidth(1e6);
        widest = std::max(widest, line.naturalTextWidth());
    }
    unwrapped.endLayout();
    const int width = int(std::ceil(widest));
    return {width, heightForWidth(width)};
}

QSize TextBlock::minimumSizeHint() const
{
    if (m_text.isEmpty())
        return {0, 0};
    const QFontMetrics metrics(font());
    // At most four average characters wide (28 when a character averages 7) and never wider than
    // the text itself, with one line of height.
    const int width = std::min(sizeHint().width(), metrics.averageCharWidth() * minimumCharacters);
    return {width, metrics.lineSpacing()};
}

bool TextBlock::hasHeightForWidth() const
{
    return true;
}

int TextBlock::heightForWidth(int width) const
{
    // Rounded up so that fractional line heights never clip the bottom line.
    return int(std::ceil(layoutLines(width).height));
}

void TextBlock::paintEvent(QPaintEvent *)
{
    const Lines lines = layoutLines(width());
    if (lines.shown == 0)
        return;
    QPainter painter(this);
    painter.setPen(textColor());
    QList<QTextLayout::FormatRange> selections;
    // The selection is kept as offsets into m_text, which index the layout directly because
    // displayText keeps the length.
    if (m_selectable && m_selectionAnchor != m_selectionCursor) {
        QTextLayout::FormatRange range;
        range.start = std::min(m_selectionAnchor, m_selectionCursor);
        range.length = std::abs(m_selectionCursor - m_selectionAnchor);
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(range);
    }
    // With no elision the layout draws every line, together with the selection.
    if (!lines.elidedLast) {
        lines.layout->draw(&painter, QPointF(0, 0), selections);
        return;
    }
    // A cut text is never selectable in practice; it is drawn line by line without selection.
    for (int i = 0; i < lines.shown - 1; ++i)
        lines.layout->lineAt(i).draw(&painter, QPointF(0, 0));
    const QTextLine last = lines.layout->lineAt(lines.shown - 1);
    painter.setFont(font());
    // The elided string stands in for the last shown line, with its baseline at that line's top
    // plus its ascent.
    painter.drawText(QPointF(0, last.y() + last.ascent()), *lines.elidedLast);
}

bool TextBlock::event(QEvent *event)
{
    // A cut text shows whole on hover, unless its owner gave it a tip of its own. Written as
    // rich text, so that the tip wraps rather than running off the screen.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (isTruncated())
            QToolTip::showText(help->globalPos(),
                               Qt::convertFromPlainText(m_text, Qt::WhiteSpaceNormal),
                               this);
        else
            QToolTip::hideText();
        // Consumed in both cases; when the text fits, any tip still showing is hidden.
        return true;
    }
    return QWidget::event(event);
}

void TextBlock::contextMenuEvent(QContextMenuEvent *event)
{
    // A plain, uncut block keeps the default handling; the menu is offered only when there is
    // something to select or something hidden.
    if (!m_selectable && !isTruncated()) {
        QWidget::contextMenuEvent(event);
        return;
    }
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("textBlockMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The selection where there is one, else everything, the part the ellipsis hides included.
    const QString copied = selectedText().isEmpty() ? m_text : selectedText();
    QAction *copy = menu->addAction(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("textBlockCopy"));
    // The text is captured by value when the menu opens, so later changes to the block do not
    // alter what Copy puts on the clipboard. The menu deletes itself once closed.
    connect(copy, &QAction::triggered, menu, [copied] {
        QApplication::clipboard()->setText(copied);
    });
    menu->popup(event->globalPos());
}

void TextBlock::changeEvent(QEvent *event)
{
    // A font change moves line breaks and changes the size, so geometry is redone; a palette
    // change only alters colours.
    if (event->type() == QEvent::FontChange)
        textChanged();
    else if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

int TextBlock::cursorAt(const QPoint &point) const
{
    const Lines lines = layoutLines(width());
    // Only shown lines are hit-tested. A point above a line's bottom lands in that line, and
    // anything below falls to the last shown line, whose x then maps to a character offset. With
    // no lines the result is 0.
    for (int i = 0; i < lines.shown; ++i) {
        const QTextLine line = lines.layout->lineAt(i);
        if (point.y() < line.y() + line.height() || i == lines.shown - 1)
            return line.xToCursor(point.x());
    }
    return 0;
}

void TextBlock::mousePressEvent(QMouseEvent *event)
{
    if (!m_selectable || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press puts both ends at the same offset, collapsing the selection to a caret.
    m_selectionAnchor = m_selectionCursor = cursorAt(event->position().toPoint());
    update();
}

void TextBlock::mouseMoveEvent(QMouseEvent *event)
{
    // Moving extends the selection only while the left button is held.
    if (!m_selectable || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_selectionCursor = cursorAt(event->position().toPoint());
    update();
}

void TextBlock::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_selectable) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    selectAll();
}

void TextBlock::keyPressEvent(QKeyEvent *event)
{
    // Copy with nothing selected puts nothing on the clipboard, yet is still consumed rather than
    // passed on.
    if (m_selectable && event->matches(QKeySequence::Copy)) {
        if (const QString selected = selectedText(); !selected.isEmpty())
            QApplication::clipboard()->setText(selected);
        return;
    }
    if (m_selectable && event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TextBlock::textChanged()
{
    // updateGeometry makes layouts ask again for the height at their width, because wrapping and
    // the limit decide that height.
    updateGeometry();
    update();
}
