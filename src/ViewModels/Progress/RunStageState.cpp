/*
 * Maps each stage state to the phrase a screen reader speaks after the stage title.
 */
#include "RunStageState.h"

QString spokenState(RunStageState state)
{
    switch (state) {
    case RunStageState::pending:
        return QStringLiteral("not started");
    case RunStageState::active:
        return QStringLiteral("in progress");
    case RunStageState::done:
        return QStringLiteral("done");
    case RunStageState::failed:
        return QStringLiteral("failed");
    }
    return {};
}
