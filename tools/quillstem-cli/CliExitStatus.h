#pragma once

#include <QString>

// The statuses the tool ends with, one per class of failure, so that scripts and agents can
// tell "try again later" from "fix the command line" without reading the text. 64, 69, 74, 75,
// 76 and 77 follow the BSD sysexits that shells already know; 69 is also what the managed launcher
// exits with when it cannot find the application.
namespace CliExitStatus {

inline constexpr int success = 0;
// Quillstem answered with an error, or the operation waited for failed.
inline constexpr int commandFailed = 1;
// The command line was wrong (or a relative path in the environment names nothing, its folder
// gone); nothing was sent.
inline constexpr int usage = 64;
// Nothing answered on the socket (and it could not be started), nothing answered before the
// request's deadline, or Quillstem is quitting.
inline constexpr int unreachable = 69;
// Another operation runs: wait for it, or ask the user, then try again.
inline constexpr int busy = 75;
// The answer was not one this tool can read (or longer than any Quillstem gives), Quillstem
// refused the request's form or its sender, or the socket is served by another user.
inline constexpr int protocol = 76;
// The answer could not be written to standard output (a full disk, a closed output, a reader
// that left): whatever the command did, its caller did not get the answer.
inline constexpr int outputFailed = 74;
// Command-line and agent control is switched off in Settings → Agents.
inline constexpr int controlDisabled = 77;
// `operation wait --timeout` ran out before the milestone.
inline constexpr int timedOut = 124;

// The status for a failure answer's code.
inline int forFailureCode(const QString &code)
{
    if (code == QLatin1String("busy"))
        return busy;
    if (code == QLatin1String("command_line_control_disabled"))
        return controlDisabled;
    if (code == QLatin1String("app_unavailable"))
        return unreachable;
    if (code == QLatin1String("unsupported_protocol") || code == QLatin1String("invalid_request")
        || code == QLatin1String("unauthorized_peer"))
        return protocol;
    return commandFailed;
}

} // namespace CliExitStatus
