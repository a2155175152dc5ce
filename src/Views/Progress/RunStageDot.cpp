/*
 * Paints one stage marker. setState stores the state, rebuilds the accessible name from the title
 * and the spoken state, and asks for a new layout and a repaint. paintEvent takes its colours,
 * weight and opacity from look() and draws, in order, an optional radial glow, the solid dot, and
 * the title to its right. sizeHint reserves the glow room on the leading side and is as tall as
 * whichever is larger: the text line or the dot with its glow above and below.
 */
#include "RunStageDot.h"

#include "Look/Palette.h"
#include "WidgetKit/KitStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace {

// Room for the glow before the dot, so it is not cut at the strip's side.
constexpr qreal glowRoom = 3;

} // namespace

RunStageDot::RunStageDot(const QString &title, RunStageState state, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_state(state)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The accessible name is built only in setState, so calling it here gives a new dot its name
    // even though m_state was already set above.
    setState(state);
}

void RunStageDot::setState(RunStageState state)
{
    m_state = state;
    setAccessibleName(m_title + QStringLiteral(": ") + spokenState(state));
    updateGeometry();
    update();
}

RunStageDot::Look RunStageDot::look() const
{
    const QPalette &colors = palette();
    // Only active and failed get a glow (at 0.9 opacity) and medium-weight text. Pending is the
    // only state drawn below full opacity, at 0.75. Done is green and has no glow.
    switch (m_state) {
    case RunStageState::pending:
        return {Palette::withOpacity(Palette::secondaryColor(colors), 0.45),
                Qt::transparent,
                Palette::tertiaryColor(colors),
                false,
                0.75};
    case RunStageState::active: {
        const QColor accent = Palette::accentColor(colors);
        return {accent, Palette::withOpacity(accent, 0.9), Palette::primaryColor(colors), true, 1};
    }
    case RunStageState::done:
        return {Palette::systemGreen(), Qt::transparent, Palette::tertiaryColor(colors), false, 1};
    case RunStageState::failed:
        return {Palette::systemRed(),
                Palette::withOpacity(Palette::systemRed(), 0.9),
                Palette::primaryColor(colors),
                true,
                1};
    }
    // Reached only for a value outside the four enumerators; the default Look has full opacity and
    // regular weight.
    return {};
}

QSize RunStageDot::sizeHint() const
{
    // Measured at the medium weight, so the strip does not shift when a stage becomes active.
    const QFontMetricsF metrics(KitStyle::systemFont(10, QFont::Medium));
    // For example, a title 30 wide gives 3 + 5 + 5 + 30 = 43. The height is at least 5 + 2 × 3.5 =
    // 12, or the font's line height if that is taller.
    const qreal width = glowRoom + dotSize + spacing + metrics.horizontalAdvance(m_title);
    return {int(std::ceil(width)),
            int(std::ceil(std::max(metrics.height(), dotSize + 2 * glowRadius)))};
}

void RunStageDot::paintEvent(QPaintEvent *)
{
    const Look drawn = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawn.opacity);
    // Centred vertically, so a strip taller than sizeHint keeps the dot on the text's middle line.
    const QPointF centre(glowRoom + dotSize / 2, height() / 2.0);
    // Pending and done have a transparent glow colour, so this whole block is skipped for them.
    if (drawn.glow.alpha() > 0) {
        QRadialGradient glow(centre, dotSize / 2 + glowRadius);
        glow.setColorAt(0, drawn.glow);
        glow.setColorAt(1, Qt::transparent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, dotSize / 2 + glowRadius, dotSize / 2 + glowRadius);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(drawn.fill);
    painter.drawEllipse(centre, dotSize / 2, dotSize / 2);
    painter.setFont(KitStyle::systemFont(10, drawn.isMedium ? QFont::Medium : QFont::Normal));
    // A stage not yet reached is quieter, yet its name still reads on the panel.
    painter.setOpacity(1);
    // The state's opacity is folded into the pen colour instead, after which legible adjusts that
    // colour against the panel's surface.
    painter.setPen(Palette::legible(Palette::withOpacity(drawn.text, drawn.opacity),
                                    KitStyle::surface(this)));
    // The text starts just past the dot and the spacing. The rectangle runs to the widget's full
    // width, and single-line drawing is clipped at the widget's edge.
    const QRectF text(glowRoom + dotSize + spacing, 0, width(), height());
    painter.drawText(text, Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, m_title);
}
