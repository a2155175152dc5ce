/*
 * Logs broken invariants, and ends the process only when the switch reads exactly 1; an unset or
 * non-numeric value reads as 0.
 */
#include "SoftAssert.h"

namespace SoftAssert {

bool isFatal()
{
    return qEnvironmentVariableIntValue(fatalVariable) == 1;
}

void fail(const char *condition, const char *file, int line, const char *function)
{
    if (isFatal())
        qFatal("Quillstem: invariant broken: %s (%s:%d, %s)", condition, file, line, function);
    qWarning("Quillstem: invariant broken: %s (%s:%d, %s)", condition, file, line, function);
}

} // namespace SoftAssert
