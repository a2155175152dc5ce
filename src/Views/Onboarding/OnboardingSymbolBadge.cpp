/*
 * Draws a fixed-size decorative badge: a faint onboarding-accent circle or continuous rounded
 * square with a gradient symbol centred on it. The fill it paints is also passed to surfacesUnder,
 * so the gradient is tuned to read on that fill over each page background.
 */
#include "OnboardingSymbolBadge.h"

#include "Look/Palette.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "WidgetKit/ContinuousShape.h"

#include <QPainter>

#include <cmath>

OnboardingSymbolBadge::OnboardingSymbolBadge(const QString &symbolName,
                                             Metrics metrics,
                                             QWidget *parent)
    : QWidget(parent)
    , m_symbolName(symbolName)
    , m_metrics(metrics)
{
    // Rounded up so a fractional side is not clipped. Example: 32.5 gives a 33-pixel widget.
    const int side = int(std::ceil(metrics.side));
    setFixedSize(side, side);
    setAccessibleName(QString());
}

void OnboardingSymbolBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(0, 0, m_metrics.side, m_metrics.side);
    const QColor fill = Palette::withOpacity(Palette::onboardingAccent(), m_metrics.fillOpacity);
    // The corner radius is used only for the rounded square; the circle ignores it.
    if (m_metrics.shape == Shape::circle) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(badge);
    } else {
        painter.fillPath(ContinuousShape::continuousRoundedRect(badge, m_metrics.cornerRadius),
                         fill);
    }
    // Example: side 32 and symbol 17 put the symbol's rect at (7.5, 7.5), 17 wide.
    const qreal symbol = m_metrics.symbolSize;
    OnboardingStyle::paintGradientSymbol(
            painter,
            QRectF(badge.center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol)),
            m_symbolName,
            OnboardingStyle::surfacesUnder(palette(), fill));
}
