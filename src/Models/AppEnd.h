#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// How a launched app ended when its end fails the run, said in one line: "SampleApp exited with
// status 3" or "SampleApp ended by signal 5 (SIGTRAP)", then ": " and the last line the app wrote,
// or "." when it wrote none. What makes the line and what reads it back live here together.
namespace AppEnd {

struct Ending
{
    QString appName;
    // The exit status, or the number of the signal that ended the app.
    qint32 status = 0;
    bool bySignal = false;
    // The app's last line, none when it wrote nothing.
    std::optional<QString> lastLine;

    bool operator==(const Ending &) const = default;
};

// "SIGTRAP" for this platform's number of it; empty for a number it has no name for.
QString signalName(int signal);
// The ending's line, cut as a failure headline is.
QString headline(const Ending &ending);
// The ending a headline tells; none for any other line.
std::optional<Ending> parse(QStringView headline);
// "exit status 3", "signal 5 (SIGTRAP)": how it ended, without the app.
QString endDescription(const Ending &ending);

} // namespace AppEnd
