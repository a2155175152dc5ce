#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QRectF>

class QPainter;
class QString;

// The walkthrough's two accent colours, a bright cyan and a deeper blue, and the gradient from
// the first to the second: every page and piece of onboarding draws with these.
namespace OnboardingPalette {

// sRGB (0.08, 0.78, 0.91).
[[nodiscard]] QColor accent();
// sRGB (0.03, 0.52, 0.72).
[[nodiscard]] QColor deepAccent();
// From accent at the top-leading corner of `rect` to the deep accent at its bottom-trailing one.
[[nodiscard]] QLinearGradient gradient(const QRectF &rect);

[[nodiscard]] QColor withOpacity(QColor color, qreal opacity);
// From one colour to the other, components and opacity alike: 0 is `from`, 1 is `to`.
[[nodiscard]] QColor mix(const QColor &from, const QColor &to, qreal amount);

// A symbol painted with the gradient, centred in `rect` at the largest size that fits.
void paintGradientSymbol(QPainter &painter, const QRectF &rect, const QString &symbolName);

} // namespace OnboardingPalette
