/*
 * Draws a simulator's state word on a capsule tinted by the state's tone. setDevice stores the
 * device and its text, then asks for a new layout and a repaint. The size hint fits the capsule to
 * the text plus fixed padding. Painting fills the capsule at low opacity and picks a text colour
 * that stays readable on that fill.
 */
#include "Views/Simulators/SimulatorStatePill.h"

#include "Look/Palette.h"
#include "ViewModels/Simulators/SimulatorManagerTexts.h"
#include "WidgetKit/ContinuousShape.h"
#include "WidgetKit/KitStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

SimulatorStatePill::SimulatorStatePill(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("simulatorStatePill"));
    setFont(KitStyle::systemFont(10, QFont::Medium));
    // The fixed policy keeps the pill at its size hint instead of letting a layout stretch it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SimulatorStatePill::setDevice(const SimulatorDevice &device)
{
    m_device = device;
    m_text = SimulatorManagerTexts::stateText(device);
    setAccessibleName(m_text);
    // The text's length sets the size hint, so the layout must be told it changed.
    updateGeometry();
    update();
}

QColor SimulatorStatePill::color() const
{
    switch (SimulatorManagerTexts::stateTone(m_device)) {
    case SimulatorManagerTexts::StateTone::unavailable:
        return Palette::systemOrange();
    case SimulatorManagerTexts::StateTone::booted:
        return Palette::systemGreen();
    case SimulatorManagerTexts::StateTone::other:
        break;
    }
    // The other tone falls through to the palette's secondary colour.
    return Palette::secondaryColor(palette());
}

QSize SimulatorStatePill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // For example, a word 40.3 px wide in a 12 px-high font gives ceil(40.3 + 18) = 59 by ceil(12
    // + 8) = 20.
    return {int(std::ceil(metrics.horizontalAdvance(m_text) + 2 * horizontalPadding)),
            int(std::ceil(metrics.height() + 2 * verticalPadding))};
}

void SimulatorStatePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color();
    const QRectF capsule = rect();
    painter.fillPath(ContinuousShape::continuousRoundedRect(capsule, capsule.height() / 2),
                     Palette::withOpacity(tint, fillOpacity));
    // The word keeps the pill's hue, as deep or as light as it must be to read on the wash.
    const QColor wash
            = Palette::over(Palette::withOpacity(tint, fillOpacity), KitStyle::surface(this));
    painter.setPen(Palette::legible(tint, wash));
    painter.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, m_text);
}
