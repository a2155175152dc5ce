/*
 * Keeps the client's state in process-wide atomics, so that any thread may call it: a started
 * flag, and separate pause and resume counters that only grow.
 */
#include "CrashReportingClient.h"

#include <atomic>

namespace {

std::atomic_bool s_started = false;
std::atomic<qint64> s_pauses = 0;
std::atomic<qint64> s_resumes = 0;

} // namespace

void CrashReportingClient::start()
{
    s_started.store(true);
}

bool CrashReportingClient::isStarted()
{
    return s_started.load();
}

void CrashReportingClient::pauseAppHangTracking()
{
    s_pauses.fetch_add(1);
}

void CrashReportingClient::resumeAppHangTracking()
{
    s_resumes.fetch_add(1);
}

qint64 CrashReportingClient::appHangTrackingPauseCount()
{
    return s_pauses.load();
}

qint64 CrashReportingClient::appHangTrackingResumeCount()
{
    return s_resumes.load();
}

bool CrashReportingClient::isAppHangTrackingPaused()
{
    // Compares the totals: two pauses followed by one resume still count as paused.
    return s_pauses.load() > s_resumes.load();
}
