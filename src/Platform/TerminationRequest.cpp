/*
 * One process-wide flag, set from a signal handler and read by waiting code, with relaxed order
 * since only the flag itself is read.
 */
#include "TerminationRequest.h"

#include <atomic>

namespace TerminationRequest {

namespace {

std::atomic<bool> s_noted = false;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

} // namespace

void note() noexcept
{
    s_noted.store(true, std::memory_order_relaxed);
}

bool isNoted() noexcept
{
    return s_noted.load(std::memory_order_relaxed);
}

} // namespace TerminationRequest
