/*
 * Evaluates the closed-form step response of a damped spring. progress gives 1 minus the remaining
 * fraction at an instant, and settlingDuration solves for when the decaying envelope falls below
 * the 0.001 tolerance.
 */
#include "SpringMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double tolerance = 0.001;

} // namespace

double SpringMotion::progress(double seconds) const
{
    if (seconds <= 0)
        return 0;
    // A non-positive response counts as an instant spring that is already at its end.
    if (response <= 0)
        return 1;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = std::max(dampingFraction, 0.0);
    double remaining;
    if (zeta < 1) {
        const double damped = omega * std::sqrt(1 - zeta * zeta);
        remaining = std::exp(-zeta * omega * seconds)
                * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
    } else {
        // Every zeta of 1 or more takes the critically damped form, so heavier damping moves like
        // 1.
        remaining = std::exp(-omega * seconds) * (1 + omega * seconds);
    }
    return 1 - remaining;
}

double SpringMotion::settlingDuration() const
{
    if (response <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    // The 0.05 floor keeps an undamped spring's settling time finite, where dividing by zeta would
    // not.
    const double zeta = std::clamp(dampingFraction, 0.05, 1.0);
    // The envelope of the remaining way, with the sine's share of it.
    const double amplitude = zeta < 1 ? std::sqrt(1 + zeta * zeta / (1 - zeta * zeta)) : 1 + omega;
    return std::log(amplitude / tolerance) / (zeta * omega);
}
