/*
 * Lists the ripple rings for one instant. Each ring starts 0.55 s after the one before, then
 * repeats a 2.4 s phase that grows it from 0.88 to 1.58 times the base circle while its opacity
 * falls to 0.
 */
#include "RippleRing.h"

#include <algorithm>
#include <cmath>

QList<RippleRing> RippleRing::at(double elapsed, double iconSize)
{
    const double since = std::max(elapsed, 0.0);
    QList<RippleRing> rings;
    for (int index = 0; index < ringCount; ++index) {
        const double t = since - stagger * index;
        if (t < 0)
            continue;
        const double phase = std::fmod(t, period) / period;
        RippleRing ring;
        ring.index = index;
        ring.layerOpacity = (1 - phase) * peakLayerOpacity;
        ring.diameter = (0.88 + 0.7 * phase) * (baseDiameterFactor * iconSize);
        rings.append(ring);
    }
    return rings;
}
