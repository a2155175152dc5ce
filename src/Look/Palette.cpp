/*
 * Supplies every colour as a stateless static function: fixed desktop tints, roles read straight
 * from a QPalette, two function-local DynamicColor backgrounds and the walkthrough's accents.
 * Contrast work runs through one chain: over() flattens a translucent colour onto its background,
 * relativeLuminance() measures it, contrastRatio() compares two luminances, and legible() walks a
 * colour towards black or white until that ratio passes on every background given.
 */
#include "Palette.h"

#include "Look/DynamicColor.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

QColor fromComponents(qreal red, qreal green, qreal blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), 1.0f);
}

// Undoes the sRGB transfer curve for one channel in 0 to 1, so luminance is summed in linear
// light; 0.5, for example, becomes about 0.214.
qreal linear(qreal component)
{
    return component <= 0.04045 ? component / 12.92 : std::pow((component + 0.055) / 1.055, 2.4);
}

// Alpha is ignored here, so translucent colours must be flattened with over() first; white gives
// 1, black 0.
qreal relativeLuminance(const QColor &color)
{
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF())
            + 0.0722 * linear(color.blueF());
}

} // namespace

QColor Palette::systemRed()
{
    return QColor(255, 59, 48);
}

QColor Palette::destructive()
{
    return QColor(215, 0, 21);
}

QColor Palette::systemOrange()
{
    return QColor(255, 149, 0);
}

QColor Palette::systemYellow()
{
    return QColor(255, 204, 0);
}

QColor Palette::systemGreen()
{
    return QColor(52, 199, 89);
}

QColor Palette::systemTeal()
{
    return QColor(48, 176, 199);
}

QColor Palette::systemCyan()
{
    return QColor(50, 173, 230);
}

QColor Palette::systemBlue()
{
    return QColor(0, 122, 255);
}

QColor Palette::systemIndigo()
{
    return QColor(88, 86, 214);
}

QColor Palette::systemPurple()
{
    return QColor(175, 82, 222);
}

QColor Palette::systemPink()
{
    return QColor(255, 45, 85);
}

QColor Palette::systemGray()
{
    return QColor(142, 142, 147);
}

// The red must read on both the lightened face and the raw button colour; the face comes first, so
// it alone decides whether the red deepens or lightens.
QColor Palette::destructive(const QPalette &palette)
{
    return legible(destructive(), {buttonFace(palette), palette.color(QPalette::Button)});
}

QColor Palette::buttonFace(const QPalette &palette)
{
    // A Button grey of 0.2, for example, becomes 0.2 + 0.8 × 0.15 = 0.32, while a white button
    // stays white.
    return mix(palette.color(QPalette::Button), Qt::white, 0.15);
}

QColor Palette::prominentButtonFace()
{
    return QColor(0, 54, 138);
}

QColor Palette::white(qreal level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

QColor Palette::primaryColor(const QPalette &palette)
{
    return palette.color(QPalette::WindowText);
}

QColor Palette::secondaryColor(const QPalette &palette)
{
    return withOpacity(primaryColor(palette), 0.65);
}

QColor Palette::tertiaryColor(const QPalette &palette)
{
    return withOpacity(primaryColor(palette), 0.55);
}

QColor Palette::quaternaryColor(const QPalette &palette)
{
    return withOpacity(primaryColor(palette), 0.1);
}

QColor Palette::separatorColor(const QPalette &palette)
{
    return withOpacity(primaryColor(palette), 0.1);
}

QColor Palette::accentColor(const QPalette &palette)
{
    return palette.color(QPalette::Highlight);
}

QColor Palette::quietSelection(const QPalette &palette)
{
    return mix(controlBackgroundColor(palette), accentColor(palette), 0.22);
}

void Palette::useQuietSelection(QPalette &palette)
{
    // Computed once before the loop, because the loop overwrites the Highlight role that
    // quietSelection() reads.
    const QColor selection = quietSelection(palette);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, selection);
        palette.setColor(
                group, QPalette::HighlightedText, palette.color(group, QPalette::WindowText));
    }
}

QColor Palette::strongSelection(const QPalette &palette)
{
    // The highlighted-text colour stands in as the background, and the ratio is symmetric for
    // opaque colours, so the highlight moves until that text reads on it; white text (luminance
    // over 0.18) pushes it towards black.
    return legible(palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText));
}

// A pair is changed only when it falls below 4.5:1, so a palette that already reads keeps its
// exact colours, and the Disabled group is never touched.
QPalette Palette::readable(QPalette palette)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor highlight = palette.color(group, QPalette::Highlight);
        const QColor text = palette.color(group, QPalette::HighlightedText);
        if (contrastRatio(text, highlight) < textContrast)
            palette.setColor(group, QPalette::Highlight, legible(highlight, text));
        const QColor placeholder = palette.color(group, QPalette::PlaceholderText);
        const QColor field = palette.color(group, QPalette::Base);
        if (contrastRatio(placeholder, field) < textContrast)
            palette.setColor(group, QPalette::PlaceholderText, legible(placeholder, field));
    }
    return palette;
}

QColor Palette::controlBackgroundColor(const QPalette &palette)
{
    return palette.color(QPalette::Base);
}

QColor Palette::windowBackgroundColor(const QPalette &palette)
{
    return palette.color(QPalette::Window);
}

QColor Palette::textBackgroundColor(const QPalette &palette)
{
    return palette.color(QPalette::Base);
}

const DynamicColor &Palette::configurationEditorBackground()
{
    // Built once on first call; every caller gets a reference to that one object.
    static const DynamicColor color(QStringLiteral("configurationEditorBackground"),
                                    QColor(246, 246, 246),
                                    QColor(30, 30, 30));
    return color;
}

const DynamicColor &Palette::configurationCardBackground()
{
    static const DynamicColor color(
            QStringLiteral("configurationCardBackground"), QColor(Qt::white), QColor(44, 44, 46));
    return color;
}

QColor Palette::onboardingAccent()
{
    static const QColor color = fromComponents(0.08, 0.78, 0.91);
    return color;
}

QColor Palette::onboardingDeepAccent()
{
    static const QColor color = fromComponents(0.03, 0.52, 0.72);
    return color;
}

QLinearGradient Palette::onboardingGradient(const QRectF &rect)
{
    QLinearGradient result(rect.topLeft(), rect.bottomRight());
    result.setColorAt(0, onboardingAccent());
    result.setColorAt(1, onboardingDeepAccent());
    return result;
}

qreal Palette::contrastRatio(const QColor &text, const QColor &background)
{
    // Black on white, for example, gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give
    // 1.
    const qreal a = relativeLuminance(over(text, background));
    const qreal b = relativeLuminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor Palette::legible(const QColor &tint, const QColor &background, qreal ratio)
{
    return legible(tint, QList<QColor>{background}, ratio);
}

QColor Palette::legible(const QColor &tint, const QList<QColor> &backgrounds, qreal ratio)
{
    // With nothing to read against, the tint comes back unchanged, alpha included.
    if (backgrounds.isEmpty())
        return tint;
    const QColor &first = backgrounds.constFirst();
    // Only the first background picks the direction, so a later background on the other side may
    // be met only at pure black or white, or not at all.
    const QColor towards = relativeLuminance(first) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    const QColor opaque = over(tint, first);
    // The least step of 1/64 towards black or white that reads on every background, with a
    // little to spare for colours rounded to whole components when drawn.
    const qreal needed = ratio + 0.05;
    // Step 0 is the flattened tint itself, step 16 is a quarter of the way, and step 64 is pure
    // black or white.
    for (int step = 0; step <= 64; ++step) {
        const QColor candidate = mix(opaque, towards, step / 64.0);
        if (std::all_of(backgrounds.cbegin(), backgrounds.cend(), [&](const QColor &background) {
                return contrastRatio(candidate, background) >= needed;
            }))
            return candidate;
    }
    // Reached only when even pure black or white fails some background.
    return towards;
}

QColor Palette::over(const QColor &top, const QColor &bottom)
{
    // The bottom is taken as opaque, so the result is always opaque.
    const float alpha = top.alphaF();
    const auto blend = [alpha](float up, float down) {
        return up * alpha + down * (1 - alpha);
    };
    return QColor::fromRgbF(blend(top.redF(), bottom.redF()),
                            blend(top.greenF(), bottom.greenF()),
                            blend(top.blueF(), bottom.blueF()));
}

QColor Palette::withOpacity(QColor color, qreal opacity)
{
    // Scales the alpha the colour already has: opacity 0.5 on a colour at alpha 0.8 gives 0.4.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor Palette::mix(const QColor &from, const QColor &to, qreal amount)
{
    // Plain interpolation of the sRGB components, not of linear light, with alpha blended the same
    // way.
    const auto blend = [amount](float a, float b) {
        return a + (b - a) * float(amount);
    };
    return QColor::fromRgbF(blend(from.redF(), to.redF()),
                            blend(from.greenF(), to.greenF()),
                            blend(from.blueF(), to.blueF()),
                            blend(from.alphaF(), to.alphaF()));
}
