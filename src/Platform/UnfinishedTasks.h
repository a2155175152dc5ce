#pragma once

// The tasks of this thread that await a child, a session or a stop and have not returned yet. A
// quit turns the event loop until there are none: a task still suspended once the loop has
// stopped never resumes, and what its frame holds (a session, a child's pipes) is never released.
// Only tasks that end once what they await is stopped are counted, so that a quit never waits
// for one in vain.
namespace UnfinishedTasks {

int count();

// Lives in a task's frame: counts the task from its start until its frame is gone.
class Scope
{
public:
    Scope();
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
};

} // namespace UnfinishedTasks
