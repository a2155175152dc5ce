/*
 * Turns a growing string held elsewhere into a scrollable, selectable view by indexing where its
 * lines start. reset() and textAppended() both go through indexFrom(), which scans only the
 * characters past m_indexedLength, extends m_lineStarts and m_longestLine, then resizes the scroll
 * bars and repaints. The vertical bar counts lines and the horizontal one counts pixels;
 * paintEvent() and offsetAt() turn those values into lines and columns using one character
 * advance. The selection is a pair of text offsets, anchor and cursor, set by the mouse and keys
 * and read by selectedText().
 */
#include "LogTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Characters drawn beyond each side of the view, so that a glyph wider than a column is not cut.
constexpr qsizetype columnSlack = 4;

} // namespace

LogTextView::LogTextView(TextSource source, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_source(std::move(source))
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    reset();
}

const QString &LogTextView::text() const
{
    static const QString nothing;
    // Without a source the view holds an empty text; the static keeps the returned reference
    // valid.
    return m_source ? m_source() : nothing;
}

void LogTextView::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

void LogTextView::reset()
{
    m_lineStarts = {0};
    m_indexedLength = 0;
    m_longestLine = 0;
    m_selectionAnchor = m_selectionCursor = 0;
    // With m_indexedLength back at zero, this scans the whole text again.
    indexFrom(0);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void LogTextView::textAppended()
{
    const qsizetype length = text().size();
    // A text shorter than what was already indexed cannot have grown at its end, so it is handled
    // as a replacement.
    if (length < m_indexedLength) {
        reset();
        return;
    }
    indexFrom(m_indexedLength);
}

void LogTextView::indexFrom(qsizetype offset)
{
    const QString &all = text();
    const QChar *characters = all.constData();
    const qsizetype length = all.size();
    // A line ends at a line feed, a carriage return, or both together, as the log counts its
    // lines; a pair split between two pieces is still one end.
    for (qsizetype index = std::max(offset, m_indexedLength); index < length; ++index) {
        const QChar character = characters[index];
        // For "a\r\nb": the '\r' at 1 adds a start at 2; the '\n' at 2 follows it and last() is 2,
        // so that start moves to 3 instead of adding an empty line, leaving starts {0, 3}.
        if (character == QLatin1Char('\n') && index > 0
            && characters[index - 1] == QLatin1Char('\r') && m_lineStarts.last() == index) {
            m_lineStarts.last() = index + 1;
        } else if (character == QLatin1Char('\n') || character == QLatin1Char('\r')) {
            // The line is measured up to its end character, before the next start is added.
            m_longestLine = std::max(m_longestLine, index - m_lineStarts.last());
            m_lineStarts.append(index + 1);
        }
    }
    // The unfinished last line counts as well; max only grows, so measuring it again on the next
    // append is harmless.
    m_longestLine = std::max(m_longestLine, length - m_lineStarts.last());
    m_indexedLength = length;
    updateScrollBars();
    viewport()->update();
}

qsizetype LogTextView::lineCount() const
{
    return m_lineStarts.size();
}

qsizetype LogTextView::lineLength(qsizetype line) const
{
    const qsizetype start = m_lineStarts.at(line);
    // The last line has no end character and runs to the indexed length, so characters that
    // arrived but were not yet indexed are never drawn.
    if (line + 1 >= m_lineStarts.size())
        return m_indexedLength - start;
    // Without its line end, one character or two.
    const QString &all = text();
    qsizetype end = m_lineStarts.at(line + 1) - 1;
    if (end > start && all.at(end) == QLatin1Char('\n') && all.at(end - 1) == QLatin1Char('\r'))
        --end;
    return std::max<qsizetype>(0, end - start);
}

qreal LogTextView::advance() const
{
    // The width of 'M' stands for every column, which holds only for a monospaced font; the floor
    // of 1 keeps divisions by it finite.
    return std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M')));
}

int LogTextView::lineHeight() const
{
    return std::max(1, QFontMetrics(font()).lineSpacing());
}

void LogTextView::updateScrollBars()
{
    // Scrolling is by whole lines, and the range stops once the last line reaches the bottom: 100
    // lines with 30 visible gives 0 to 70.
    const int visibleLines = std::max(1, (viewport()->height() - 2 * padding) / lineHeight());
    // An empty text has nothing to scroll, even though lineCount() still reports 1.
    const qsizetype lines = m_indexedLength == 0 ? 0 : lineCount();
    QScrollBar *vertical = verticalScrollBar();
    vertical->setPageStep(visibleLines);
    vertical->setSingleStep(1);
    vertical->setRange(
            0,
            int(std::clamp<qsizetype>(lines - visibleLines, 0, std::numeric_limits<int>::max())));
    // Horizontal scrolling is in pixels, across the longest line seen plus the padding on both
    // sides.
    const qreal contentWidth = std::ceil(m_longestLine * advance()) + 2 * padding;
    QScrollBar *horizontal = horizontalScrollBar();
    horizontal->setPageStep(viewport()->width());
    horizontal->setSingleStep(int(advance() * 4));
    horizontal->setRange(0,
                         int(std::clamp<qreal>(contentWidth - viewport()->width(),
                                               0,
                                               std::numeric_limits<int>::max())));
}

void LogTextView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void LogTextView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateScrollBars();
}

void LogTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    const int height = lineHeight();
    const qreal column = advance();
    const int left = padding - horizontalScrollBar()->value();
    if (m_indexedLength == 0) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QPointF(left, padding + metrics.ascent()), m_emptyText);
        return;
    }
    const QString &all = text();
    const qsizetype firstLine = verticalScrollBar()->value();
    // Lines from the scroll value through one more than fit whole, capped at the last line, so a
    // line cut off at the bottom is still painted.
    const qsizetype lastLine
            = std::min(lineCount() - 1, firstLine + viewport()->height() / height + 1);
    // Only about one screen's width of characters, widened by columnSlack on each side, is passed
    // to drawText: with an advance of 8 and a scroll of 800, drawing starts at column 96.
    const qsizetype firstColumn = std::max<qsizetype>(
            0, qsizetype(horizontalScrollBar()->value() / column) - columnSlack);
    const qsizetype columns = qsizetype(viewport()->width() / column) + 2 * columnSlack;
    const qsizetype selectionStart = std::min(m_selectionAnchor, m_selectionCursor);
    const qsizetype selectionEnd = std::max(m_selectionAnchor, m_selectionCursor);
    for (qsizetype line = firstLine; line <= lastLine; ++line) {
        const qsizetype start = lineStart(line);
        const qsizetype length = lineLength(line);
        const int top = padding + int(line - firstLine) * height;
        // The selected part of the line, a line end included as one column.
        const qsizetype from = std::max(selectionStart, start);
        const qsizetype to = std::min(selectionEnd, start + length + 1);
        if (from < to) {
            const QRectF selected(
                    left + (from - start) * column, top, (to - from) * column, height);
            painter.fillRect(selected, palette().brush(QPalette::Highlight));
        }
        // A line scrolled wholly out to the left keeps its highlight but has no text to draw.
        if (firstColumn >= length)
            continue;
        qsizetype shownFrom = start + firstColumn;
        qsizetype shownLength = std::min(columns, length - firstColumn);
        // Never start or end inside a surrogate pair.
        if (shownFrom > start && all.at(shownFrom).isLowSurrogate()) {
            ++shownFrom;
            --shownLength;
        }
        if (shownLength > 0 && all.at(shownFrom + shownLength - 1).isHighSurrogate())
            --shownLength;
        if (shownLength <= 0)
            continue;
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QPointF(left + (shownFrom - start) * column, top + metrics.ascent()),
                         all.mid(shownFrom, shownLength));
        // The line is drawn a second time, clipped to the highlight, so the selected characters
        // take the highlighted text colour without splitting the string into runs.
        if (from < to) {
            // The selected characters again, in the selection's text colour, clipped to it.
            painter.save();
            painter.setClipRect(
                    QRectF(left + (from - start) * column, top, (to - from) * column, height));
            painter.setPen(palette().color(QPalette::HighlightedText));
            painter.drawText(QPointF(left + (shownFrom - start) * column, top + metrics.ascent()),
                             all.mid(shownFrom, shownLength));
            painter.restore();
        }
    }
}

qsizetype LogTextView::offsetAt(const QPoint &point) const
{
    if (m_indexedLength == 0)
        return 0;
    // Points above, below or past the text are clamped to the nearest line and to that line's
    // length, so dragging outside it still gives a valid offset.
    const qsizetype line = std::clamp<qsizetype>(verticalScrollBar()->value()
                                                         + (point.y() - padding) / lineHeight(),
                                                 0,
                                                 lineCount() - 1);
    const qreal x = point.x() - padding + horizontalScrollBar()->value();
    // Rounding picks the nearest column boundary, so a click on the right half of a character puts
    // the offset after it.
    const qsizetype column
            = std::clamp<qsizetype>(qsizetype(std::lround(x / advance())), 0, lineLength(line));
    return lineStart(line) + column;
}

void LogTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_selectionCursor = offsetAt(event->position().toPoint());
    // With Shift the old anchor stays, which extends the selection from it.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_selectionAnchor = m_selectionCursor;
    viewport()->update();
}

void LogTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    m_selectionCursor = offsetAt(event->position().toPoint());
    viewport()->update();
}

void LogTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click selects the line under it.
    const qsizetype offset = offsetAt(event->position().toPoint());
    // upper_bound finds the first start past the offset; the line before that start holds the
    // offset.
    const auto next = std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), offset);
    const qsizetype line = std::max<qsizetype>(0, (next - m_lineStarts.cbegin()) - 1);
    m_selectionAnchor = lineStart(line);
    // The line's end characters are left out of the selection.
    m_selectionCursor = lineStart(line) + lineLength(line);
    viewport()->update();
}

void LogTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        // An empty selection leaves the clipboard as it was.
        if (const QString selected = selectedText(); !selected.isEmpty())
            QApplication::clipboard()->setText(selected);
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // These keys only scroll; the selection stays where it was.
    if (event->matches(QKeySequence::MoveToStartOfDocument)) {
        verticalScrollBar()->setValue(0);
        return;
    }
    if (event->matches(QKeySequence::MoveToEndOfDocument)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

QString LogTextView::selectedText() const
{
    const qsizetype from = std::min(m_selectionAnchor, m_selectionCursor);
    // The end is capped at the text's current size, so a selection reaching past it returns only
    // the part that exists.
    const qsizetype to = std::min(std::max(m_selectionAnchor, m_selectionCursor), text().size());
    return from < to ? text().mid(from, to - from) : QString();
}

void LogTextView::selectAll()
{
    m_selectionAnchor = 0;
    // Only the indexed part is selected, not characters that arrived but were not yet taken in.
    m_selectionCursor = m_indexedLength;
    viewport()->update();
}
