#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

// A square tile filled with a top-to-bottom gradient, a white symbol in the middle and a soft
// shadow in the gradient's bottom colour. Rows show it at 26, sidebar entries at 20.
class IconBadge : public QWidget
{
    Q_OBJECT

public:
    IconBadge(const QString &symbol,
              const QList<QColor> &colors,
              qreal size,
              qreal cornerRadius,
              QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QList<QColor> colors() const { return m_colors; }
    [[nodiscard]] qreal badgeSize() const { return m_size; }
    [[nodiscard]] qreal cornerRadius() const { return m_cornerRadius; }
    void setSymbol(const QString &symbol);
    void setColors(const QList<QColor> &colors);

    // The colours actually drawn: gray when none are given.
    [[nodiscard]] static QList<QColor> gradientColors(const QList<QColor> &colors);
    [[nodiscard]] static QColor shadowColor(const QList<QColor> &colors);
    [[nodiscard]] static qreal symbolSize(qreal badgeSize);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateShadow();

    QString m_symbol;
    QList<QColor> m_colors;
    qreal m_size;
    qreal m_cornerRadius;
};
