#pragma once

#include <QtGlobal>

// The crash- and error-reporting client of the process. Linux has no reporting service we may
// send to, so the client starts nothing and sends nothing: it remembers that the shell started
// it and counts the pauses and resumes of its application-hang tracking, which is what the rest
// of the application asks of it. One per process, usable from any thread.
class CrashReportingClient
{
public:
    CrashReportingClient() = delete;

    // Called once during launch (never under a test host). Starts nothing; a second call does
    // nothing either.
    static void start();
    static bool isStarted();

    static void pauseAppHangTracking();
    static void resumeAppHangTracking();
    // How often each was asked for since the process started.
    static qint64 appHangTrackingPauseCount();
    static qint64 appHangTrackingResumeCount();
    // More pauses than resumes so far.
    static bool isAppHangTrackingPaused();
};
