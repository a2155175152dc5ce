#pragma once

#include "Models/SimulatorDevice.h"

#include <QColor>
#include <QWidget>

// A simulator's state as a word on a faint capsule of its colour: orange when unavailable, green
// when booted, the secondary text colour otherwise.
class SimulatorStatePill : public QWidget
{
    Q_OBJECT

public:
    explicit SimulatorStatePill(QWidget *parent = nullptr);

    void setDevice(const SimulatorDevice &device);
    QString text() const { return m_text; }
    QColor color() const;

    static constexpr qreal horizontalPadding = 9;
    static constexpr qreal verticalPadding = 4;
    static constexpr qreal fillOpacity = 0.12;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SimulatorDevice m_device;
    QString m_text;
};
