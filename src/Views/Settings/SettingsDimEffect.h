#pragma once

#include <QGraphicsEffect>

// Draws a control that cannot be used without colour and at 45 % opacity, so it reads as
// unavailable rather than merely off.
class SettingsDimEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    explicit SettingsDimEffect(QObject *parent = nullptr);

    static constexpr qreal opacity = 0.45;

    // Dims the widget, or takes the effect away again.
    static void apply(QWidget *widget, bool dimmed);

protected:
    void draw(QPainter *painter) override;
};
