/*
 * Computes one pipeline stage's glow from elapsed seconds alone. The time is wrapped into the
 * cycle and shifted by 1.4 s per stage, and inside the 2.6 s window it becomes progress, a
 * half-sine pulse and a fading halo.
 */
#include "PipelineStageActivity.h"

#include <algorithm>
#include <cmath>
#include <numbers>

PipelineStageActivity PipelineStageActivity::at(int stage, double elapsed, bool reduceMotion)
{
    if (reduceMotion || stage < 0 || stage >= stageCount)
        return {};
    const double cycle = std::fmod(std::max(elapsed, 0.0), cycleLength);
    // Stage 2 at 10 s: the cycle is 2.1, so t = 2.1 − 2.8 < 0 and the stage is idle.
    const double t = cycle - stageOffset * stage;
    if (t < 0 || t > activeDuration)
        return {};
    PipelineStageActivity activity;
    activity.isActive = true;
    activity.progress = t / activeDuration;
    activity.pulse = activity.progress > 0
            ? std::sin(std::numbers::pi * std::min(activity.progress, 1.0))
            : 0;
    const double limited = std::clamp(activity.progress, 0.0, 1.0);
    activity.haloOpacity = (1 - 0.4 * limited) * 0.18 * std::sin(std::numbers::pi * limited);
    return activity;
}
