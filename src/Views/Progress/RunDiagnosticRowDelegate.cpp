/*
 * Measures and paints each diagnostic row from the model's message, location and error roles.
 * sizeHint and paint share textWidth and layOutMessage, so the height a row is given matches the
 * lines it draws. messageLines exposes the same wrapping as plain strings. Painting goes in order:
 * divider, icon, message, optional location, then a focus ring when the focus came from the
 * keyboard.
 */
#include "RunDiagnosticRowDelegate.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Progress/RunDiagnosticListModel.h"
#include "Views/Progress/RunProgressColors.h"
#include "WidgetKit/ControlStates.h"
#include "WidgetKit/KitStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace {

QFont messageFont()
{
    return KitStyle::captionFont(QFont::Medium);
}

QFont locationFont()
{
    return KitStyle::monospacedFont(10.5);
}

// Width left for text after both paddings, the icon and the gap. For example, a 300-wide row gives
// 300 − 22 − 9 − 9 = 260. It is clamped to 1 so that a very narrow row still lays out.
int textWidth(const QStyleOptionViewItem &option)
{
    return std::max(1,
                    option.rect.width() - 2 * RunDiagnosticRowDelegate::horizontalPadding
                            - RunDiagnosticRowDelegate::iconSize
                            - RunDiagnosticRowDelegate::spacing);
}

// The message in lines of the width: it breaks between words, and inside a word only where the
// word alone is wider than the line (a long path).
qreal layOutMessage(QTextLayout &layout, int width)
{
    QTextOption option(Qt::AlignLeading | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setFont(messageFont());
    layout.setTextOption(option);
    // Lines are stacked from the top, and the sum of their heights is the message's height; it can
    // be fractional, and callers round it up.
    qreal height = 0;
    layout.beginLayout();
    // createLine returns an invalid line once all the text is placed, which ends the loop.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

// Builds a throwaway layout only to measure its height.
int messageHeight(const QString &message, int width)
{
    QTextLayout layout(message);
    return int(std::ceil(layOutMessage(layout, width)));
}

} // namespace

// Uses the same layout as paint, so at a given width the strings match the drawn lines; each
// line's text is cut from the message by its start and length.
QStringList RunDiagnosticRowDelegate::messageLines(const QString &message, int width)
{
    QTextLayout layout(message);
    layOutMessage(layout, width);
    QStringList lines;
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        lines.append(message.mid(line.textStart(), line.textLength()));
    }
    return lines;
}

QSize RunDiagnosticRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const int width = textWidth(option);
    // Height is the message's lines, plus textSpacing and one line of the location font when there
    // is a location, plus verticalPadding above and below. For example, a 28-high message with a
    // 13-high location gives 28 + 2 + 13 + 18 = 61.
    int height = messageHeight(index.data(RunDiagnosticListModel::MessageRole).toString(), width);
    if (index.data(RunDiagnosticListModel::LocationRole).isValid())
        height += textSpacing + QFontMetrics(locationFont()).height();
    // Width follows the option's rect, so the list's width decides the wrapping.
    return {option.rect.width(), height + 2 * verticalPadding};
}

void RunDiagnosticRowDelegate::paint(QPainter *painter,
                                     const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // Font, pen and render hints change below; restore at the end gives them back to the view.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    // A one-pixel divider along the top of each row after the first.
    if (index.row() > 0)
        painter->fillRect(QRect(row.left(), row.top(), row.width(), 1),
                          Palette::separatorColor(option.palette));

    const bool isError = index.data(RunDiagnosticListModel::IsErrorRole).toBool();
    const QRectF icon(row.left() + horizontalPadding,
                      row.top() + verticalPadding + iconTopPadding,
                      iconSize,
                      iconSize);
    // The symbol keeps its hue, deep enough to stand out from the log field.
    const QColor field = Palette::over(RunProgressColors::logField().resolved(option.palette),
                                       RunProgressColors::background().resolved(option.palette));
    SymbolImages::paint(*painter,
                        icon,
                        isError ? QStringLiteral("circle.fill")
                                : QStringLiteral("exclamationmark.triangle.fill"),
                        Palette::legible(isError ? Palette::systemRed() : Palette::systemYellow(),
                                         field,
                                         Palette::symbolContrast));

    // The text column starts after the padding, the icon and the gap, in step with textWidth.
    const int left = row.left() + horizontalPadding + iconSize + spacing;
    const int width = textWidth(option);
    const QString message = index.data(RunDiagnosticListModel::MessageRole).toString();
    QTextLayout layout(message);
    // Laid out again at the same width as in sizeHint, so the drawn lines fill exactly the height
    // the row was given.
    const int height = int(std::ceil(layOutMessage(layout, width)));
    const QRect messageRect(QPoint(left, row.top() + verticalPadding), QSize(width, height));
    painter->setPen(Palette::primaryColor(option.palette));
    // The layout carries its own font; the pen only gives it its colour.
    layout.draw(painter, messageRect.topLeft());
    const QVariant location = index.data(RunDiagnosticListModel::LocationRole);
    if (location.isValid()) {
        painter->setFont(locationFont());
        painter->setPen(Palette::secondaryColor(option.palette));
        // QRect's bottom is top + height − 1, so adding 1 starts the location textSpacing below
        // the message's last pixel row.
        const QRect locationRect(left,
                                 messageRect.bottom() + 1 + textSpacing,
                                 width,
                                 QFontMetrics(locationFont()).height());
        // Kept to one line and elided in the middle, so both ends of a long location stay visible;
        // sizeHint counted exactly one line for it.
        painter->drawText(locationRect,
                          Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine,
                          QFontMetrics(locationFont())
                                  .elidedText(location.toString(), Qt::ElideMiddle, width));
    }
    // The list has the keyboard focus, brought there by the keyboard: its current row shows it.
    if ((option.state & QStyle::State_HasFocus)
        && (option.state & QStyle::State_KeyboardFocusChange))
        ControlStates::paintFocusRing(
                *painter, QRectF(row).adjusted(2, 2, -2, -2), 5, option.palette);
    // Balances the save above, so no painter state leaks into the next row.
    painter->restore();
}
