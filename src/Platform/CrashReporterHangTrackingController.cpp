/*
 * Passes pausing and resuming of application-hang tracking on to the process-wide
 * CrashReportingClient.
 */
#include "CrashReporterHangTrackingController.h"

#include "Platform/CrashReportingClient.h"

void CrashReporterHangTrackingController::pause()
{
    CrashReportingClient::pauseAppHangTracking();
}

void CrashReporterHangTrackingController::resume()
{
    CrashReportingClient::resumeAppHangTracking();
}
