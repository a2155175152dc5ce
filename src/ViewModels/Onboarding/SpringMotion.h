#pragma once

// A spring's way from one value to another, described as the walkthrough's page changes are: by
// its response (the period of the undamped spring, in seconds) and its damping fraction (1 is
// critically damped, below 1 it overshoots a little). Pure: the fraction of the way at any
// instant.
struct SpringMotion
{
    double response = 0.5;
    double dampingFraction = 0.85;

    // 0 at the start, tending to 1; above 1 while an underdamped spring overshoots.
    double progress(double seconds) const;
    // When it stays within a thousandth of the end.
    double settlingDuration() const;
};
