/*
 * Each subcommand below is a handler put into the simctl table at static initialisation, and it is
 * later called with the root state loaded for that call. Changes to the set happen inside
 * call.root.update. A refusal decided in that callback is carried out of it in a local optional
 * and returned only after the update finishes. If the update itself fails, the answer is status 70
 * with its message on stderr. The listing is rebuilt from the state's "deviceTypes", "runtimes"
 * and "simulators" arrays on each call and is never stored.
 */
#include "Invocation.h"
#include "RootState.h"
#include "Simctl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <optional>

// The simulator set: "list -j" and the three commands that change it, "create", "clone" and
// "delete". Each answers through the knobs of its query ("simctl list -j", "simctl create",
// "simctl clone", "simctl delete"): a failing status, garbage output or a recorded listing
// replace the answer, and then nothing changes. Creating and cloning also know
// "omitIdentifier": the simulator is made, but its identifier is not printed, as when simctl
// is cut off after the work was done. A runtime of the state may name its device types by
// identifier in "supportedDeviceTypes"; the listing then prints them under it as newer tools do,
// and creation refuses other types for it.
namespace {

// The error codes the stand-in refuses with.
constexpr int invalidDeviceType = 162;
constexpr int invalidRuntime = 163;
// These codes appear in simulatorError's message and, cut to their low byte, become the exit
// status; 403 exits with 147.
constexpr int incompatibleDevice = 403;

// A missing key or a non-array value gives an empty array, so callers can iterate without
// checking.
QJsonArray arrayOf(const QJsonObject &state, const char *key)
{
    return state.value(QLatin1StringView(key)).toArray();
}

// Returns a copy of the first element whose string field equals value, so a later duplicate is
// never seen; non-object elements read as objects without that field.
std::optional<QJsonObject> findIn(const QJsonArray &array, const char *key, const QString &value)
{
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        if (object.value(QLatin1StringView(key)).toString() == value)
            return object;
    }
    return std::nullopt;
}

// A device type as the listing prints it; a runtime's supported list uses the short form.
QJsonObject listedDeviceType(const QJsonObject &type, bool full)
{
    // The short form has only identifier, name and productFamily; the full form adds the runtime
    // bounds and model identifier where the type has them.
    QJsonObject listed{
            {QStringLiteral("identifier"), type.value(QLatin1StringView("identifier"))},
            {QStringLiteral("name"), type.value(QLatin1StringView("name"))},
            {QStringLiteral("productFamily"), type.value(QLatin1StringView("productFamily"))}};
    if (full) {
        for (const char *key :
             {"minRuntimeVersionString", "maxRuntimeVersionString", "modelIdentifier"}) {
            if (type.contains(QLatin1StringView(key)))
                listed.insert(QLatin1StringView(key), type.value(QLatin1StringView(key)));
        }
    }
    return listed;
}

QJsonObject listing(const QJsonObject &state)
{
    // Device types are listed in the order the state holds them, each in full form.
    const QJsonArray types = arrayOf(state, "deviceTypes");
    QJsonArray deviceTypes;
    for (const QJsonValue &type : types)
        deviceTypes.append(listedDeviceType(type.toObject(), true));

    QJsonArray runtimes;
    QJsonObject devices;
    for (const QJsonValue &value : arrayOf(state, "runtimes")) {
        // A copy, so replacing its supported list below leaves the identifiers in the state
        // untouched.
        QJsonObject runtime = value.toObject();
        // Only runtimes that name their device types list them, as newer tools do.
        if (runtime.contains(QLatin1StringView("supportedDeviceTypes"))) {
            QJsonArray supported;
            for (const QJsonValue &identifier :
                 runtime.value(QLatin1StringView("supportedDeviceTypes")).toArray()) {
                // Identifiers that match no device type of the state are left out of the printed
                // list without any error.
                if (const auto type = findIn(types, "identifier", identifier.toString()))
                    supported.append(listedDeviceType(*type, false));
            }
            runtime.insert(QStringLiteral("supportedDeviceTypes"), supported);
        }
        runtimes.append(runtime);
        // Every runtime starts with an empty group, so a runtime without simulators still appears
        // under "devices".
        devices.insert(runtime.value(QLatin1StringView("identifier")).toString(), QJsonArray());
    }

    for (const QJsonValue &value : arrayOf(state, "simulators")) {
        const QJsonObject simulator = value.toObject();
        QJsonObject device;
        // Only these keys are copied; runtimeIdentifier is left out because the group key already
        // carries it.
        for (const char *key : {"udid",
                                "name",
                                "state",
                                "deviceTypeIdentifier",
                                "isAvailable",
                                "availabilityError",
                                "dataPathSize",
                                "lastBootedAt"}) {
            if (simulator.contains(QLatin1StringView(key)))
                device.insert(QLatin1StringView(key), simulator.value(QLatin1StringView(key)));
        }
        const QString runtime = simulator.value(QLatin1StringView("runtimeIdentifier")).toString();
        // A simulator whose runtime is not among the state's runtimes still gets a group under its
        // own runtime identifier, created here.
        QJsonArray list = devices.value(runtime).toArray();
        list.append(device);
        devices.insert(runtime, list);
    }
    return {{QStringLiteral("devicetypes"), deviceTypes},
            {QStringLiteral("runtimes"), runtimes},
            {QStringLiteral("devices"), devices}};
}

int list(const Simctl::Call &call)
{
    const QStringList jsonFlags{QStringLiteral("-j"), QStringLiteral("--json")};
    QStringList rest = call.arguments;
    // removeIf returns how many flags it removed, so -j may stand anywhere and be repeated; "list
    // devices -j" leaves rest as ["devices"].
    const bool json = rest.removeIf([&](const QString &a) { return jsonFlags.contains(a); }) > 0;
    const QStringList sections{
            QStringLiteral("devices"), QStringLiteral("devicetypes"), QStringLiteral("runtimes")};
    // Without -j, or with more than one section or an unknown one, the answer is exit status 64
    // and the state is never read.
    if (!json || rest.size() > 1 || (rest.size() == 1 && !sections.contains(rest.first())))
        return Output::error(
                QStringLiteral("simctl"),
                QStringLiteral("the stand-in answers only list -j [devices|devicetypes|runtimes]"),
                64);
    return Answer(QStringLiteral("simctl list -j"), call.state, call.root.root()).play([&] {
        QJsonObject answer = listing(call.state);
        if (rest.size() == 1)
            answer = QJsonObject{{rest.first(), answer.value(rest.first())}};
        return GeneratedAnswer{QJsonDocument(answer).toJson(QJsonDocument::Indented), {}, 0};
    });
}

bool omitsIdentifier(const QJsonObject &state, const QString &query)
{
    // Each missing level turns into an empty object and then false, so the identifier is printed
    // unless the knob is set to true.
    return state.value(QLatin1StringView("answers"))
            .toObject()
            .value(query)
            .toObject()
            .value(QLatin1StringView("omitIdentifier"))
            .toBool();
}

// Fills in a new simulator from the state, or refuses with simctl's answer.
using SimulatorMaker = std::function<std::optional<GeneratedAnswer>(const QJsonObject &state,
                                                                    QJsonObject &simulator)>;

// The road create and clone share: check the arguments, play the query's knobs, then add the
// simulator under the state's lock and print its new identifier.
int addSimulator(const Simctl::Call &call,
                 const QString &subcommand,
                 const QString &usage,
                 qsizetype argumentCount,
                 const SimulatorMaker &make)
{
    // The count must match exactly and is checked before the knobs or the state are read, so make
    // can index its arguments without bounds checks.
    if (call.arguments.size() != argumentCount)
        return Output::error(
                QStringLiteral("simctl"), QStringLiteral("the stand-in answers only ") + usage, 64);
    const QString query = QStringLiteral("simctl ") + subcommand;
    // The knob is read from the state loaded for the call, not from the state seen under the
    // update.
    const bool printIdentifier = !omitsIdentifier(call.state, query);
    return Answer(query, call.state, call.root.root()).play([&] {
        std::optional<GeneratedAnswer> refusal;
        // The UDID is made before the update, in upper case and without braces, so it is known
        // both for the simulator and for the printed answer.
        const QString udid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const auto updated = call.root.update([&](QJsonObject &state) {
            QJsonObject simulator{{QStringLiteral("udid"), udid},
                                  {QStringLiteral("state"), QStringLiteral("Shutdown")},
                                  {QStringLiteral("isAvailable"), true}};
            // make sees the state under the update and a simulator already holding udid,
            // "Shutdown" and isAvailable; it either adds fields or returns a refusal.
            refusal = make(state, simulator);
            if (refusal)
                return;
            QJsonArray simulators = arrayOf(state, "simulators");
            simulators.append(simulator);
            state.insert(QStringLiteral("simulators"), simulators);
        });
        // An update failure wins over any refusal, since a refusal is only meaningful if the
        // callback ran.
        if (!updated)
            return GeneratedAnswer{{}, (updated.error() + u'\n').toUtf8(), 70};
        if (refusal)
            return *refusal;
        // With omitIdentifier the simulator is still added, but stdout stays empty.
        return GeneratedAnswer{printIdentifier ? (udid + u'\n').toUtf8() : QByteArray(), {}, 0};
    });
}

// create NAME DEVICE_TYPE RUNTIME
int create(const Simctl::Call &call)
{
    const auto make = [&](const QJsonObject &state,
                          QJsonObject &simulator) -> std::optional<GeneratedAnswer> {
        const QString &typeIdentifier = call.arguments.at(1);
        const QString &runtimeIdentifier = call.arguments.at(2);
        // The device type is checked first, so a call with both an unknown type and an unknown
        // runtime reports code 162.
        if (!findIn(arrayOf(state, "deviceTypes"), "identifier", typeIdentifier))
            return Simctl::simulatorError(
                    invalidDeviceType,
                    QStringLiteral("Invalid device type: %1").arg(typeIdentifier));
        const auto runtime = findIn(arrayOf(state, "runtimes"), "identifier", runtimeIdentifier);
        // A runtime without "isAvailable" counts as available; only an explicit false refuses it.
        if (!runtime || !runtime->value(QLatin1StringView("isAvailable")).toBool(true))
            return Simctl::simulatorError(
                    invalidRuntime, QStringLiteral("Invalid runtime: %1").arg(runtimeIdentifier));
        const QJsonValue supported = runtime->value(QLatin1StringView("supportedDeviceTypes"));
        // Compatibility is only checked when the runtime lists its types; if it lists only type A,
        // creating type B refuses with 403.
        if (supported.isArray() && !supported.toArray().contains(typeIdentifier))
            return Simctl::simulatorError(incompatibleDevice,
                                          QStringLiteral("Incompatible device"));
        simulator.insert(QStringLiteral("name"), call.arguments.at(0));
        simulator.insert(QStringLiteral("deviceTypeIdentifier"), typeIdentifier);
        simulator.insert(QStringLiteral("runtimeIdentifier"), runtimeIdentifier);
        return std::nullopt;
    };
    return addSimulator(call,
                        QStringLiteral("create"),
                        QStringLiteral("create NAME DEVICE_TYPE RUNTIME"),
                        3,
                        make);
}

// clone UDID NAME: the copy has the original's type and runtime.
int clone(const Simctl::Call &call)
{
    const auto make = [&](const QJsonObject &state,
                          QJsonObject &simulator) -> std::optional<GeneratedAnswer> {
        const QString &source = call.arguments.at(0);
        // The original is looked up in the state under the update, not in the state loaded for the
        // call.
        const auto original = findIn(arrayOf(state, "simulators"), "udid", source);
        if (!original)
            return Simctl::simulatorError(Simctl::invalidDeviceStatus,
                                          QStringLiteral("Invalid device: %1").arg(source));
        simulator.insert(QStringLiteral("name"), call.arguments.at(1));
        // Only these fields are inherited where present; the clone otherwise gets the fresh UDID,
        // "Shutdown" and isAvailable from addSimulator.
        for (const char *key : {"deviceTypeIdentifier", "runtimeIdentifier", "dataPathSize"}) {
            if (original->contains(QLatin1StringView(key)))
                simulator.insert(QLatin1StringView(key), original->value(QLatin1StringView(key)));
        }
        return std::nullopt;
    };
    return addSimulator(call, QStringLiteral("clone"), QStringLiteral("clone UDID NAME"), 2, make);
}

// delete UDID...: every named simulator must exist, or nothing is deleted.
int remove(const Simctl::Call &call)
{
    // At least one UDID is required; an empty call exits 64 before the knobs are read.
    if (call.arguments.isEmpty())
        return Output::error(QStringLiteral("simctl"),
                             QStringLiteral("the stand-in answers only delete UDID..."),
                             64);
    return Answer(QStringLiteral("simctl delete"), call.state, call.root.root()).play([&] {
        std::optional<GeneratedAnswer> refusal;
        const auto updated = call.root.update([&](QJsonObject &current) {
            QJsonArray simulators = arrayOf(current, "simulators");
            // Every UDID is checked before anything is removed, so one unknown UDID refuses the
            // whole call and leaves the array unchanged.
            for (const QString &udid : call.arguments) {
                if (!findIn(simulators, "udid", udid)) {
                    refusal = Simctl::simulatorError(
                            Simctl::invalidDeviceStatus,
                            QStringLiteral("Invalid device: %1").arg(udid));
                    return;
                }
            }
            // A UDID named twice collapses in the set, so "delete A A" removes A once.
            const QSet<QString> doomed(call.arguments.cbegin(), call.arguments.cend());
            QJsonArray kept;
            for (const QJsonValue &simulator : std::as_const(simulators)) {
                if (!doomed.contains(
                            simulator.toObject().value(QLatin1StringView("udid")).toString()))
                    kept.append(simulator);
            }
            current.insert(QStringLiteral("simulators"), kept);
        });
        if (!updated)
            return GeneratedAnswer{{}, (updated.error() + u'\n').toUtf8(), 70};
        // On success the answer is a default-constructed GeneratedAnswer.
        return refusal.value_or(GeneratedAnswer{});
    });
}

// These objects are built during static initialisation and put each handler into the table that
// runSimctl routes through by name.
const Simctl::Registration listRegistration(QStringLiteral("list"), list);
const Simctl::Registration createRegistration(QStringLiteral("create"), create);
const Simctl::Registration cloneRegistration(QStringLiteral("clone"), clone);
const Simctl::Registration deleteRegistration(QStringLiteral("delete"), remove);

} // namespace
