/*
 * Keeps the progress panels' shared colours as function-local statics, each built once on its
 * first call with a name and two variants. Every caller therefore gets the same DynamicColor
 * object, resolved against its own palette.
 */
#include "RunProgressColors.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"

namespace RunProgressColors {

const DynamicColor &background()
{
    static const DynamicColor color(
            QStringLiteral("runProgressBackground"), QColor(246, 246, 246), QColor(30, 30, 30));
    return color;
}

const DynamicColor &logField()
{
    static const DynamicColor color(QStringLiteral("runProgressLogField"),
                                    QColor::fromRgbF(1, 1, 1, 0.9f),
                                    QColor::fromRgbF(0, 0, 0, 0.28f));
    return color;
}

const DynamicColor &hairlineTrack()
{
    static const DynamicColor color(QStringLiteral("runProgressHairlineTrack"),
                                    QColor::fromRgbF(0, 0, 0, 0.1f),
                                    QColor::fromRgbF(0, 0, 0, 0.35f));
    return color;
}

QColor expandedSectionTint(const QPalette &palette)
{
    // Only 3% of the primary colour; callers lay it over the background themselves, as the filter
    // segment does.
    return Palette::withOpacity(Palette::primaryColor(palette), 0.03);
}

} // namespace RunProgressColors
