#include "Answer.h"
#include "AttachedLaunch.h"
#include "BuiltApp.h"
#include "Invocation.h"
#include "RootState.h"
#include "Tools.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QUuid>

// xcrun devicectl device install app --device ID APP
// xcrun devicectl device process launch --device ID [--terminate-existing] [--console] BUNDLE ARGS…
// A device's installed apps are kept in its entry of the root state ("installedApps") with their
// bundles copied under var/xcode-standin/devices/<ID>/Applications/.

namespace {

const QString tool = QStringLiteral("devicectl");

// Writes the message with devicectl's 'ERROR:' prefix to standard error and returns the exit
// status, so callers can return it directly.
int fail(const QString &message, int status)
{
    Output::standardError(QStringLiteral("ERROR: %1\n").arg(message).toUtf8());
    return status;
}

// Local wall-clock time, used as the prefix of the progress lines.
QString timestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
}

// All three lines share one timestamp, taken once.
QByteArray connectionLines()
{
    const QString time = timestamp();
    return QStringLiteral("%1  Acquired tunnel connection to device.\n%1  Enabling developer disk "
                          "image services.\n"
                          "%1  Acquired usage assertion.\n")
            .arg(time)
            .toUtf8();
}

// A device as found at lookup: the loaded root, a snapshot of the whole state, and that device's
// entry. change does not refresh the snapshots, so reading entry after a change still gives the
// old values.
struct Device
{
    RootState root;
    QJsonObject state;
    QJsonObject entry;

    QString identifier() const { return entry.value(QLatin1String("identifier")).toString(); }
    QString applicationsFolder() const
    {
        return root.root() + QStringLiteral("/var/xcode-standin/devices/") + identifier()
                + QStringLiteral("/Applications");
    }
    // Edits the device in the stored root state, not in the snapshots. Every entry with this
    // identifier is edited, and the whole devices array is written back inside one update.
    void change(const std::function<void(QJsonObject &entry)> &edit) const
    {
        const QString id = identifier();
        root.update([&](QJsonObject &whole) {
            QJsonArray devices = whole.value(QLatin1String("devices")).toArray();
            for (qsizetype i = 0; i < devices.size(); ++i) {
                QJsonObject device = devices.at(i).toObject();
                if (device.value(QLatin1String("identifier")).toString() != id)
                    continue;
                edit(device);
                devices.replace(i, device);
            }
            whole.insert(QStringLiteral("devices"), devices);
        });
    }
};

// The value after "--device", and the arguments without the option and its value.
QString takeDevice(QStringList &arguments)
{
    // Only the first --device counts. A missing option, or one with no value after it, yields an
    // empty identifier and leaves arguments untouched.
    const qsizetype at = arguments.indexOf(QLatin1String("--device"));
    if (at < 0 || at + 1 >= arguments.size())
        return {};
    const QString identifier = arguments.at(at + 1);
    arguments.remove(at, 2);
    return identifier;
}

std::expected<Device, int> findDevice(const Invocation &invocation, const QString &identifier)
{
    const auto loaded = RootState::load(invocation.invokedPath);
    // A root state that cannot be loaded is reported under the xcrun name with status 70.
    if (!loaded)
        return std::unexpected(Output::error(QStringLiteral("xcrun"), loaded.error(), 70));
    const auto &[root, state] = *loaded;
    const QJsonArray devices = state.value(QLatin1String("devices")).toArray();
    for (const QJsonValue &device : devices) {
        // An empty identifier never matches, so a missing --device ends in the not-found error
        // with an empty DeviceIdentifier.
        if (!identifier.isEmpty()
            && device.toObject().value(QLatin1String("identifier")).toString() == identifier)
            return Device{root, state, device.toObject()};
    }
    // When no device matches, the CoreDevice error text goes to standard error and the status is
    // 1.
    return std::unexpected(fail(QStringLiteral("The specified device was not found. "
                                               "(com.apple.dt.CoreDeviceError error 1000.)\n"
                                               "         DeviceIdentifier = %1")
                                        .arg(identifier),
                                1));
}

int install(const Invocation &invocation, QStringList arguments)
{
    auto device = findDevice(invocation, takeDevice(arguments));
    if (!device)
        return device.error();
    // The bundle argument is resolved against the current directory. With no argument, it becomes
    // the current directory itself.
    const QString bundlePath
            = QDir::cleanPath(QDir::current().absoluteFilePath(arguments.value(0)));
    return Answer(QStringLiteral("devicectl install"), device->state, device->root.root())
            .play([&] {
                const auto bundle = BuiltApp::read(bundlePath);
                // A path that is not a readable bundle, or a bundle without an identifier, fails
                // with status 1. The connection lines still go to standard output and the 3002
                // message goes to standard error.
                if (!bundle || bundle->bundleIdentifier.isEmpty())
                    return GeneratedAnswer{connectionLines(),
                                           QStringLiteral("ERROR: Failed to install the app on the "
                                                          "device. (com.apple.dt.CoreDeviceError "
                                                          "error 3002.)\n         File = %1\n")
                                                   .arg(bundlePath)
                                                   .toUtf8(),
                                           1};
                const QString name = QFileInfo(bundlePath).fileName();
                // Bundles are stored per identifier, for example
                // .../devices/<ID>/Applications/com.example.App/App.app.
                const QString target = device->applicationsFolder() + QLatin1Char('/')
                        + bundle->bundleIdentifier + QLatin1Char('/') + name;
                if (auto copied = BuiltApp::copy(bundlePath, target); !copied)
                    return GeneratedAnswer{{}, copied.error().toUtf8() + '\n', 1};
                // The installed path is recorded only after the copy succeeds.
                device->change([&](QJsonObject &entry) {
                    BuiltApp::recordInstalled(
                            entry, bundle->bundleIdentifier, {{QStringLiteral("path"), target}});
                });
                // The container and database identifiers are fresh random UUIDs on every install,
                // uppercase and without braces. Only the sequence number is fixed.
                const QString container
                        = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
                return GeneratedAnswer{
                        connectionLines()
                                + QStringLiteral(
                                          "App installed:\n\u2022 bundleID: %1\n\u2022 "
                                          "installationURL: "
                                          "file:///private/var/containers/Bundle/Application/%2/%3/"
                                          "\n"
                                          "\u2022 launchServicesIdentifier: unknown\n\u2022 "
                                          "databaseUUID: %4\n"
                                          "\u2022 databaseSequenceNumber: 2316\n\u2022 options: \n")
                                          .arg(bundle->bundleIdentifier,
                                               container,
                                               name,
                                               QUuid::createUuid()
                                                       .toString(QUuid::WithoutBraces)
                                                       .toUpper())
                                          .toUtf8(),
                        {},
                        0};
            });
}

int launch(const Invocation &invocation, QStringList arguments)
{
    auto device = findDevice(invocation, takeDevice(arguments));
    if (!device)
        return device.error();
    bool terminateExisting = false;
    // Leading options are consumed up to the first word that does not start with "--". Only
    // --terminate-existing has an effect; others such as --console are dropped.
    while (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("--"))) {
        if (arguments.takeFirst() == QLatin1String("--terminate-existing"))
            terminateExisting = true;
    }
    const QString bundleIdentifier = arguments.value(0);
    const QStringList appArguments = arguments.mid(1);

    const Answer answer(QStringLiteral("devicectl launch"), device->state, device->root.root());
    // A knob that replaces the answer skips the launch entirely. Otherwise prepare is called
    // before anything is printed.
    if (answer.replacesAnswer())
        return answer.play({});
    answer.prepare();

    // The app record comes from the entry loaded by findDevice. A bundle identifier not in
    // installedApps gives an empty object.
    const QJsonObject app = device->entry.value(QLatin1String("installedApps"))
                                    .toObject()
                                    .value(bundleIdentifier)
                                    .toObject();
    const auto bundle = BuiltApp::read(app.value(QLatin1String("path")).toString());
    // The connection lines are printed even when the app turns out not to be installed.
    Output::standardOutput(connectionLines());
    // An empty record leaves the path empty, so the bundle read fails as well. Either case reports
    // error 4 with status 1.
    if (app.isEmpty() || !bundle)
        return fail(QStringLiteral("The application \u201c%1\u201d is not installed on the device. "
                                   "(FBSOpenApplicationServiceErrorDomain "
                                   "error 4.)")
                            .arg(bundleIdentifier),
                    1);
    // Uses the pid recorded by the previous launch of this app, if there is one.
    if (terminateExisting)
        AttachedLaunch::terminateEarlier(app.value(QLatin1String("launchedPid")).toInteger(),
                                         bundle->executablePath);

    AttachedLaunch::Request request;
    request.executablePath = bundle->executablePath;
    request.arguments = appArguments;
    request.childEnvironmentPrefix = QStringLiteral("DEVICECTL_CHILD_");
    // The device's console is a terminal: the app's output is not held back.
    request.fixedEnvironment = {QStringLiteral("NSUnbufferedIO=YES")};
    request.announcement = [bundleIdentifier](qint64) {
        return QStringLiteral("Launched application with %1 bundle identifier.\nWaiting for the "
                              "application to terminate\u2026\n")
                .arg(bundleIdentifier)
                .toUtf8();
    };
    // Records the new pid under the app's installedApps entry so that a later --terminate-existing
    // can find it.
    request.started = [&](qint64 pid) {
        device->change([&](QJsonObject &entry) {
            BuiltApp::recordInstalled(
                    entry, bundleIdentifier, {{QStringLiteral("launchedPid"), pid}});
        });
    };
    // The status of the attached run becomes devicectl's exit status.
    return AttachedLaunch::run(request);
}

} // namespace

int runDevicectl(const Invocation &invocation)
{
    // arguments: "devicectl", "device", ...
    const QStringList arguments = invocation.arguments.mid(1);
    // Matching is on exact words, and the words after the first three go to the handler.
    if (arguments.mid(0, 3)
        == QStringList{QStringLiteral("device"), QStringLiteral("install"), QStringLiteral("app")})
        return install(invocation, arguments.mid(3));
    if (arguments.mid(0, 3)
        == QStringList{
                QStringLiteral("device"), QStringLiteral("process"), QStringLiteral("launch")})
        return launch(invocation, arguments.mid(3));
    // Any other subcommand fails with status 64 and echoes the words it received.
    return fail(QStringLiteral("the stand-in does not answer \"devicectl %1\"")
                        .arg(arguments.join(QLatin1Char(' '))),
                64);
}
