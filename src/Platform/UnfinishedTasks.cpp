/*
 * A per-thread counter, raised when a Scope is constructed and lowered when it is destroyed.
 */
#include "UnfinishedTasks.h"

namespace UnfinishedTasks {

namespace {

thread_local int t_count = 0;

} // namespace

int count()
{
    return t_count;
}

Scope::Scope()
{
    ++t_count;
}

Scope::~Scope()
{
    --t_count;
}

} // namespace UnfinishedTasks
