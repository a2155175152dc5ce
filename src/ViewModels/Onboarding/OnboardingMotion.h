#pragma once

// The walkthrough's own motion, as pure functions of the seconds since a piece came on screen:
// the floating icon plate and the menu-bar preview's pulse. Both repeat forever, back and forth
// along an ease-in-out curve.
//
// With the environment variable QUILLSTEM_REDUCE_MOTION set (to anything but "0") every piece
// that animates by itself shows one still frame: the desktop's own setting does not reach Qt,
// and tests and the gallery draw still frames this way.
namespace OnboardingMotion {

inline constexpr const char *reduceMotionVariable = "QUILLSTEM_REDUCE_MOTION";

[[nodiscard]] bool reducesMotionFromEnvironment();

// 0 at the start, 1 after `duration`, back to 0 after twice that, and so on; eased in and out.
[[nodiscard]] double backAndForth(double elapsed, double duration);

inline constexpr double floatDistance = 3;
inline constexpr double floatDuration = 1.8;
// The icon plate's vertical offset in points: +3 (down) at the start, -3 after 1.8 s, back
// after 3.6 s; 0 under reduced motion.
[[nodiscard]] double floatOffset(double elapsed, bool reduceMotion);

inline constexpr double highlightDuration = 1.1;
// How far the menu-bar preview's play icon is highlighted: 0 plain, 1 highlighted after 1.1 s,
// plain again after 2.2 s; always 1 under reduced motion.
[[nodiscard]] double menuBarHighlight(double elapsed, bool reduceMotion);

} // namespace OnboardingMotion
