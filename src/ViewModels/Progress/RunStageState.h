#pragma once

#include <QString>

// Where one of a run's three stages (prepare, build, launch) stands.
enum class RunStageState { pending, active, done, failed };

// What a screen reader says after the stage's title: "not started", "in progress", "done",
// "failed".
QString spokenState(RunStageState state);
