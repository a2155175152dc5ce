#pragma once

struct Invocation;

// One entry point per tool the stand-in answers as, chosen by the name it was called by. Each
// returns the status to exit with.
int runStandinCommand(const Invocation &invocation); // make-root, make-xcode
int runXcodeSelect(const Invocation &invocation);
int runXcodebuild(const Invocation &invocation);
int runXcrun(const Invocation &invocation);
// Reached through xcrun: "xcrun simctl …", "xcrun devicectl …".
int runSimctl(const Invocation &invocation);
int runDevicectl(const Invocation &invocation);
int runXed(const Invocation &invocation);
int runOsascript(const Invocation &invocation);
// Xcode itself and the device viewer: run until terminated.
int runUntilTerminated(const Invocation &invocation);
