/*
 * Draws the chevron.right symbol rotated about the widget's centre: 0 degrees points right and 90
 * points down. A QVariantAnimation eases the rotation over 200 ms with OutCubic, and every step
 * stores the angle and repaints. Unanimated changes set the angle directly.
 */
#include "DisclosureChevron.h"

#include "Look/Palette.h"
#include "Look/SymbolImages.h"

#include <QPainter>

#include <cmath>

namespace {

// The header's spring settles in about this long.
constexpr int turnMilliseconds = 200;

} // namespace

DisclosureChevron::DisclosureChevron(qreal width, qreal glyphSize, QWidget *parent)
    : QWidget(parent)
    , m_glyphSize(glyphSize)
{
    setFixedWidth(int(std::ceil(width)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_turn.setDuration(turnMilliseconds);
    m_turn.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_rotation = value.toReal();
        update();
    });
}

// The turn is stopped first, so a new turn starts from wherever an interrupted one left m_rotation
// instead of from its old start.
void DisclosureChevron::setExpanded(bool expanded, bool animated)
{
    m_isExpanded = expanded;
    const qreal target = expanded ? 90 : 0;
    m_turn.stop();
    // A chevron that is not visible skips the animation and jumps straight to the target angle.
    if (animated && isVisible()) {
        m_turn.setStartValue(m_rotation);
        m_turn.setEndValue(target);
        m_turn.start();
        return;
    }
    m_rotation = target;
    update();
}

QSize DisclosureChevron::sizeHint() const
{
    // The width is the fixed width set from `width`, rounded up; the height is the glyph size
    // rounded up, for example 10 gives 10.
    return {width(), int(std::ceil(m_glyphSize))};
}

void DisclosureChevron::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(QRectF(rect()).center());
    painter.rotate(m_rotation);
    const QRectF glyph(-m_glyphSize / 2, -m_glyphSize / 2, m_glyphSize, m_glyphSize);
    // The primary colour: in the secondary one the chevron's thin strokes fade into the
    // background.
    SymbolImages::paint(
            painter, glyph, QStringLiteral("chevron.right"), Palette::primaryColor(palette()));
}
