#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A system symbol drawn in one colour in a square of a given side. It carries no accessible
// text: the rows that show one read their own text instead.
class SymbolImageView : public QWidget
{
    Q_OBJECT

public:
    SymbolImageView(const QString &symbol,
                    const QColor &color,
                    qreal side,
                    QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    [[nodiscard]] qreal side() const { return m_side; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_color;
    qreal m_side;
};
