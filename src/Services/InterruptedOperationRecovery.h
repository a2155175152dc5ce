#pragma once

#include "Models/RunnerOperationRecord.h"

#include <QDateTime>
#include <QList>

// What the history makes of the records an earlier exit left unfinished: each ends as failed,
// its running stage with it, saying that Quillstem exited first, and that the launched app still
// runs when it does.
class InterruptedOperationRecovery
{
public:
    InterruptedOperationRecovery() = delete;

    // Ends every active record at `now`; true when one was.
    static bool recover(QList<RunnerOperationRecord> &records, const QDateTime &now);
};
