#pragma once

struct Invocation;

// One entry point per tool the stand-in answers as, chosen by the name it was called by. Each
// returns the status to exit with.
int runStandinCommand(const Invocation &invocation); // make-root, make-xcode
int runXcodeSelect(const Invocation &invocation);
int runXcodebuild(const Invocation &invocation);
int runXcrun(const Invocation &invocation);
int runSimctl(const Invocation &invocation); // xcrun simctl, routed by subcommand
int runDevicectl(const Invocation &invocation); // xcrun devicectl
int runXed(const Invocation &invocation);
int runOsascript(const Invocation &invocation);
// Xcode itself and the device viewer: run until terminated.
int runUntilTerminated(const Invocation &invocation);
