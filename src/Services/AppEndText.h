#pragma once

#include "Services/HeadlinedFailure.h"

#include <QStringView>

// What a run says when the launched app ended with a status other than 0 or by a signal: its
// headline names the app, how it ended and the last line it wrote (AppEnd), never the launch
// tool's announcement "com.example.App: 17400"; its description keeps the app's last lines.
struct AppEndText : HeadlinedFailure
{
    struct App
    {
        // The built app's name as its bundle gives it ("SampleApp"): what a user knows it by,
        // where the launch tool speaks of its identifier.
        QString name;
        QString bundleIdentifier;
    };

    // `launchLog` is the run log from the launch on: the lines Quillstem wrote there itself (the
    // stage headers, the launch command, "Launched …") and the launch tool's announcement are no
    // lines of the app's. When it holds none, the app's lines are looked for in `output`, what
    // the launch tool's session kept.
    static AppEndText make(const App &app,
                           qint32 status,
                           bool bySignal,
                           QStringView launchLog,
                           QStringView output = {});
    // The launch tool announced the app in `launchLog`: whatever ends now is the app.
    static bool wasLaunched(const App &app, QStringView launchLog);

    bool operator==(const AppEndText &) const = default;
};
