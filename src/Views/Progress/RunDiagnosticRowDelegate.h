#pragma once

#include <QStyledItemDelegate>

// Draws one diagnostic of the build log's list: a red dot or a yellow triangle, the message in
// medium caption type wrapping between words onto as many lines as it needs, the location under it
// in the monospaced face, and a divider above every row but the first.
class RunDiagnosticRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The message's lines as drawn at that width of text.
    static QStringList messageLines(const QString &message, int width);

    static constexpr int horizontalPadding = 11;
    static constexpr int verticalPadding = 9;
    static constexpr int spacing = 9;
    static constexpr int iconSize = 9;
    static constexpr int iconTopPadding = 2;
    static constexpr int textSpacing = 2;
};
