#pragma once

#include <QList>

// One of the rings that ripple out behind the welcome page's icon. Each ring grows and fades
// over 2.4 s and starts again at its smallest; the three follow one another 0.55 s apart. The
// rings follow from the seconds since the field came on screen, so a frame can be drawn for any
// instant.
struct RippleRing
{
    int index = 0;
    double diameter = 0;
    // The opacity the ring's layer is drawn at; the stroke itself is the accent at 42 %.
    double layerOpacity = 0;

    static constexpr int ringCount = 3;
    static constexpr double period = 2.4;
    static constexpr double stagger = 0.55;
    static constexpr double peakLayerOpacity = 0.55;
    static constexpr double strokeOpacity = 0.42;
    static constexpr double strokeWidth = 1.5;
    // The circle the rings are measured from, as a share of the icon's side.
    static constexpr double baseDiameterFactor = 1.18;
    // The square the rings are drawn in, as a share of the icon's side.
    static constexpr double fieldFactor = 1.9;

    // The rings drawn at that moment, ring 0 first; a ring that has not started yet is left
    // out, and a negative elapsed time counts as 0.
    static QList<RippleRing> at(double elapsed, double iconSize);

    // Under reduced motion: one ring, at the base diameter scaled by 1.08, at 28 % accent.
    static constexpr double stillScale = 1.08;
    static constexpr double stillStrokeOpacity = 0.28;
    static double stillDiameter(double iconSize)
    {
        return baseDiameterFactor * iconSize * stillScale;
    }

    bool operator==(const RippleRing &) const = default;
};
