#pragma once

#include <QRectF>
#include <QWidget>

// The line between two rows of a card. It starts `leadingInset` in from the card's leading edge
// (panes pass 52, where a badged row's text starts) and runs to the trailing edge.
class CardDivider : public QWidget
{
    Q_OBJECT

public:
    explicit CardDivider(qreal leadingInset, QWidget *parent = nullptr);

    [[nodiscard]] qreal leadingInset() const { return m_leadingInset; }
    void setLeadingInset(qreal inset);
    // Where the line is drawn, in the divider's coordinates.
    [[nodiscard]] QRectF lineRect() const;
    [[nodiscard]] QColor lineColor() const;

    [[nodiscard]] QSize sizeHint() const override;

    static constexpr qreal thickness = 1;
    static constexpr qreal opacity = 0.6;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_leadingInset;
};
