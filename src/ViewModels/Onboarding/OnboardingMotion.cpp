/*
 * Computes the walkthrough's animation values from elapsed seconds alone. The only state is an
 * easing curve built once, on first use.
 */
#include "OnboardingMotion.h"

#include <QEasingCurve>
#include <QPointF>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

// The standard ease-in-out timing curve.
const QEasingCurve &easeInOut()
{
    static const QEasingCurve curve = [] {
        QEasingCurve result(QEasingCurve::BezierSpline);
        result.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return result;
    }();
    return curve;
}

} // namespace

bool OnboardingMotion::reducesMotionFromEnvironment()
{
    const QByteArray value = qgetenv(reduceMotionVariable);
    // Only an unset or empty variable, or exactly "0", leaves motion on; "false" or "no" still
    // reduce it.
    return !value.isEmpty() && value != "0";
}

double OnboardingMotion::backAndForth(double elapsed, double duration)
{
    if (duration <= 0)
        return 0;
    // The phase runs from 0 to 2 over each period of twice the duration, and a negative elapsed
    // counts as 0. Example: duration 1.8 and elapsed 2.7 give phase 1.5, folded to 0.5.
    const double phase = std::fmod(std::max(elapsed, 0.0), 2 * duration) / duration;
    const double linear = phase <= 1 ? phase : 2 - phase;
    return easeInOut().valueForProgress(std::clamp(linear, 0.0, 1.0));
}

double OnboardingMotion::floatOffset(double elapsed, bool reduceMotion)
{
    if (reduceMotion)
        return 0;
    // Maps an eased 0 to 1 onto +3 to -3, so an eased 0.5 gives offset 0.
    return floatDistance - 2 * floatDistance * backAndForth(elapsed, floatDuration);
}

double OnboardingMotion::menuBarHighlight(double elapsed, bool reduceMotion)
{
    if (reduceMotion)
        return 1;
    return backAndForth(elapsed, highlightDuration);
}
