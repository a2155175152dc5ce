#pragma once

#include "App/AppWindowKey.h"

class OnboardingWindowControlling;
class RunProgressPresenting;
class SimulatorManagerPresenting;
class WindowControlling;

// The keys of the application's windows. Adding a window is a key here and its builder in
// AppWindows.cpp (see src/README.md).
namespace AppWindows {

// Built once and never released, so that reopening shows the same editing state.
inline constexpr AppWindowKey<WindowControlling> configuration{"configuration"};
inline constexpr AppWindowKey<OnboardingWindowControlling> onboarding{"onboarding"};
// Brings the application forward and shows itself centred and in front.
inline constexpr AppWindowKey<WindowControlling> settings{"settings"};
// The build log window over the run log.
inline constexpr AppWindowKey<WindowControlling> log{"log"};
// The panel of runs started here, and the panel of runs started through the socket.
inline constexpr AppWindowKey<RunProgressPresenting> runProgress{"runProgress"};
inline constexpr AppWindowKey<RunProgressPresenting> commandLineRunProgress{
        "commandLineRunProgress"};
// Opens a simulator manager sheet over a window each time it is asked; kept, like a window.
inline constexpr AppWindowKey<SimulatorManagerPresenting> simulatorManager{"simulatorManager"};

} // namespace AppWindows
