#pragma once

#include <QJsonObject>
#include <QString>

#include <expected>
#include <optional>

struct Invocation;

// The applications a stand-in build makes. The bundle is real (Info.plist with
// "CFBundleIdentifier" and "CFBundleExecutable"); its executable is a link to the stand-in, which
// runs as the app when it finds the behaviour file next to it. The behaviour is the container's
// side-file section "app":
//
//   "bundleIdentifier"      default "com.example.<target>"
//   "outputLines"           printed after the arguments line, one by one
//   "printEnvironment"      names whose values are printed as "NAME=value" ("NAME unset")
//   "runsUntilStopped"      true: runs until a signal ends it; false: exits with "exitStatus"
//   "exitStatus"            for an app that does not run until stopped (default 0)
//   "exitSignal"            instead, the app ends by this signal after its lines: a number, or
//                           a name ("SIGTRAP", "SIGABRT", "SIGSEGV", "SIGBUS", "SIGILL", "SIGKILL")
//   "ignoresInterrupt"      SIGINT does nothing
//   "signalLog"             a file that gets "INT" or "TERM" for each such signal received
//   "noLaunchConfirmation"  the launch tools do not announce "<bundle>: <pid>"
//
// Without "NSUnbufferedIO=YES" in its environment the app holds its output until it ends, as an
// app's standard output does when it is no terminal.
namespace BuiltApp {

enum class Layout { iOS, macOS };

// Lays out `<folder>/<name>.app` for this platform. Returns the bundle's path.
std::expected<QString, QString> make(const QString &folder,
                                     const QString &name,
                                     const QString &bundleIdentifier,
                                     Layout layout,
                                     const QJsonObject &behaviour);

// The bundle identifier and executable of a bundle of either layout, from its Info.plist.
struct BundleInfo
{
    QString bundleIdentifier;
    QString executablePath;
    QJsonObject behaviour;
};
std::expected<BundleInfo, QString> read(const QString &bundlePath);

// Copies a bundle; links stay links.
std::expected<void, QString> copy(const QString &from, const QString &to);

// A destination's record of an installed app, in its entry of the root state: `fields` are merged
// into entry["installedApps"][bundleIdentifier]; no fields at all removes the record.
void recordInstalled(QJsonObject &entry,
                     const QString &bundleIdentifier,
                     const QJsonObject &fields);

// The behaviour when the stand-in was called as a built app's executable.
std::optional<QJsonObject> behaviourFor(const Invocation &invocation);
int run(const Invocation &invocation, const QJsonObject &behaviour);

} // namespace BuiltApp
