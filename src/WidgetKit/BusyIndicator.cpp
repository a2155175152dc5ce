/*
 * Animates an eight-spoke spinner. A timer advances the step every 80 ms, but it runs only between
 * show and hide. Each paint rotates through the spokes and fades each one by how many steps ago it
 * was the newest.
 */
#include "BusyIndicator.h"

#include "Look/Palette.h"

#include <QPainter>

#include <chrono>

namespace {

constexpr int spokes = 8;
constexpr std::chrono::milliseconds stepInterval(80);

} // namespace

BusyIndicator::BusyIndicator(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(side, side);
    m_timer.setInterval(stepInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The step wraps modulo the spoke count, so it stays within 0 to 7.
        m_step = (m_step + 1) % spokes;
        update();
    });
}

QSize BusyIndicator::sizeHint() const
{
    return {side, side};
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor base = Palette::primaryColor(palette());
    const qreal outer = side / 2.0 - 1;
    for (int i = 0; i < spokes; ++i) {
        // The newest spoke is darkest; the trail fades behind it.
        const int age = (m_step - i + spokes) % spokes;
        QPen pen(Palette::withOpacity(base, 0.85 - age * 0.09), 1.8, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 * i / spokes);
        // With side 16 the outer radius is 7, so each spoke runs from 3.15 to 7 px from the
        // centre.
        painter.drawLine(QPointF(0, -outer * 0.45), QPointF(0, -outer));
        painter.restore();
    }
}
