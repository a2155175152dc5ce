#include "RunDiagnosticRowDelegate.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"
#include "ViewModels/Progress/RunDiagnosticListModel.h"
#include "WidgetKit/KitStyle.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

QFont messageFont()
{
    return KitStyle::captionFont(QFont::Medium);
}

QFont locationFont()
{
    return KitStyle::monospacedFont(10.5);
}

int textWidth(const QStyleOptionViewItem &option)
{
    return std::max(1,
                    option.rect.width() - 2 * RunDiagnosticRowDelegate::horizontalPadding
                            - RunDiagnosticRowDelegate::iconSize
                            - RunDiagnosticRowDelegate::spacing);
}

QRect messageBounds(const QString &message, int width)
{
    return QFontMetrics(messageFont())
            .boundingRect(
                    QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::TextWrapAnywhere, message);
}

} // namespace

QSize RunDiagnosticRowDelegate::sizeHint(const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const int width = textWidth(option);
    int height = messageBounds(index.data(RunDiagnosticListModel::MessageRole).toString(), width)
                         .height();
    if (index.data(RunDiagnosticListModel::LocationRole).isValid())
        height += textSpacing + QFontMetrics(locationFont()).height();
    return {option.rect.width(), height + 2 * verticalPadding};
}

void RunDiagnosticRowDelegate::paint(QPainter *painter,
                                     const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    if (index.row() > 0)
        painter->fillRect(QRect(row.left(), row.top(), row.width(), 1),
                          Palette::separatorColor(option.palette));

    const bool isError = index.data(RunDiagnosticListModel::IsErrorRole).toBool();
    const QRectF icon(row.left() + horizontalPadding,
                      row.top() + verticalPadding + iconTopPadding,
                      iconSize,
                      iconSize);
    SymbolImages::paint(*painter,
                        icon,
                        isError ? QStringLiteral("circle.fill")
                                : QStringLiteral("exclamationmark.triangle.fill"),
                        isError ? Palette::systemRed() : Palette::systemYellow());

    const int left = row.left() + horizontalPadding + iconSize + spacing;
    const int width = textWidth(option);
    const QString message = index.data(RunDiagnosticListModel::MessageRole).toString();
    const QRect messageRect(QPoint(left, row.top() + verticalPadding),
                            messageBounds(message, width).size());
    painter->setFont(messageFont());
    painter->setPen(Palette::primaryColor(option.palette));
    painter->drawText(QRect(messageRect.topLeft(), QSize(width, messageRect.height())),
                      Qt::TextWordWrap | Qt::TextWrapAnywhere | Qt::AlignLeading | Qt::AlignTop,
                      message);
    const QVariant location = index.data(RunDiagnosticListModel::LocationRole);
    if (location.isValid()) {
        painter->setFont(locationFont());
        painter->setPen(Palette::secondaryColor(option.palette));
        const QRect locationRect(left,
                                 messageRect.bottom() + 1 + textSpacing,
                                 width,
                                 QFontMetrics(locationFont()).height());
        painter->drawText(locationRect,
                          Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine,
                          QFontMetrics(locationFont())
                                  .elidedText(location.toString(), Qt::ElideMiddle, width));
    }
    painter->restore();
}
