#pragma once

// How strongly one stage of the workflow page's pipeline glows at a moment. A highlight travels
// along the four stages: each glows for 2.6 s, the next starting 1.4 s after it, and after the
// last all rest 1.1 s before the first starts again. Everything follows from the seconds since
// the pipeline came on screen, so a frame can be drawn for any instant.
struct PipelineStageActivity
{
    bool isActive = false;
    // 0 to 1 through the stage's window.
    double progress = 0;
    // Half a sine wave over the window: strongest 1.3 s in.
    double pulse = 0;
    double haloOpacity = 0;

    static constexpr int stageCount = 4;
    static constexpr double stageOffset = 1.4;
    static constexpr double activeDuration = 2.6;
    static constexpr double restDuration = 1.1;
    // 7.9 s, as the sum comes out in doubles (7.899999999999999): the cycle wraps there.
    static constexpr double cycleLength
            = (stageCount - 1) * stageOffset + activeDuration + restDuration;

    // Idle under reduced motion and for a position outside the row; a negative elapsed time
    // counts as 0.
    static PipelineStageActivity at(int stage, double elapsed, bool reduceMotion);

    // What the tile draws from it.
    double haloScale() const { return 1.04 + 0.22 * progress; }
    double tintOpacity() const { return 0.11 * pulse; }
    double borderOpacity() const { return 0.06 + 0.18 * pulse; }
    double shadowOpacity() const { return 0.12 * pulse; }
    double shadowRadius() const { return 7 * pulse; }
    double shadowOffset() const { return 2 * pulse; }
    double symbolOpacity() const { return 0.74 * pulse; }

    bool operator==(const PipelineStageActivity &) const = default;
};
