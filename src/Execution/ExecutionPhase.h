#pragma once

// The steps a driver announces while it brings an application up; the run coordinator turns each
// into the operation's stage of the same name. `install` comes before the first install or boot
// step, `launch` before the application is launched.
enum class ExecutionPhase {
    install,
    launch,
};
