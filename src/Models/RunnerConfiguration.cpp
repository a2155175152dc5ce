/*
 * Converts a run configuration to JSON and back, hashes it, and builds its one-line destination
 * summary. fromJson reads one key at a time and returns the first error it meets. Nested values go
 * through a helper that puts the outer key in front of any inner error key. Only the
 * simulator-uninstall flag may be missing, and decoding also clears it for non-simulator
 * destinations, so a value read back can differ from the one written. The hash covers the same
 * fourteen fields as the defaulted equality, with the environment map mixed in by its own helper.
 */
#include "RunnerConfiguration.h"

#include "Models/JsonReading.h"
#include "Models/JsonTextForms.h"
#include "Models/JsonWriting.h"
#include "Models/ValueHashing.h"

#include <QJsonArray>

namespace {

// Reads a nested value; its errors carry the outer key in front of the inner one.
template<typename T>
JsonResult<T> nested(const QJsonObject &object, const QString &key)
{
    // A missing key or a value that is not an object fails here and is returned unchanged, with no
    // prefixing, before the nested type's decoder runs.
    auto inner = Json::requiredObject(object, key);
    if (!inner)
        return std::unexpected(inner.error());
    auto value = T::fromJson(*inner);
    if (!value) {
        JsonDecodingError error = value.error();
        // Example: an inner error on "version" under "xcode" becomes "xcode.version"; an inner
        // error with an empty key, about the object as a whole, is reported as just "xcode".
        error.key = error.key.isEmpty() ? key : key + u'.' + error.key;
        return std::unexpected(error);
    }
    return value;
}

} // namespace

QString RunnerConfiguration::destinationSummary() const
{
    // Only a runnable destination shows the build configuration; otherwise the fixed word stands
    // in for it, whatever the configuration holds.
    const QString detail
            = destination.isRunnable() ? buildConfiguration : QStringLiteral("Unavailable");
    return destination.name + QStringLiteral(" · ") + detail;
}

QJsonObject RunnerConfiguration::toJson() const
{
    QJsonObject object;
    // Each key is inserted on its own; QJsonObject keeps its keys in its own sorted order, so the
    // order of these calls does not shape the output.
    object.insert(QStringLiteral("id"), Json::formatUuid(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("xcode"), xcode.toJson());
    object.insert(QStringLiteral("container"), container.toJson());
    object.insert(QStringLiteral("scheme"), scheme);
    object.insert(QStringLiteral("destination"), destination.toJson());
    object.insert(QStringLiteral("buildConfiguration"), buildConfiguration);
    object.insert(QStringLiteral("inheritsSchemeLaunchSettings"), inheritsSchemeLaunchSettings);
    // The arguments keep their order as a JSON array of strings.
    object.insert(QStringLiteral("additionalLaunchArguments"),
                  QJsonArray::fromStringList(additionalLaunchArguments));
    object.insert(QStringLiteral("environmentOverrides"),
                  Json::fromStringMap(environmentOverrides));
    object.insert(QStringLiteral("allowProvisioningUpdates"), allowProvisioningUpdates);
    // Written as held, even for a non-simulator destination; fromJson clears it on the way back
    // in.
    object.insert(QStringLiteral("uninstallSimulatorAppBeforeRun"), uninstallSimulatorAppBeforeRun);
    object.insert(QStringLiteral("createdAt"), Json::formatDate(createdAt));
    object.insert(QStringLiteral("updatedAt"), Json::formatDate(updatedAt));
    return object;
}

JsonResult<RunnerConfiguration> RunnerConfiguration::fromJson(const QJsonObject &object)
{
    // Keys are read in declared order, so the error names the first unreadable one.
    auto id = Json::requiredUuid(object, QStringLiteral("id"));
    if (!id)
        return std::unexpected(id.error());
    auto name = Json::requiredString(object, QStringLiteral("name"));
    if (!name)
        return std::unexpected(name.error());
    // A nested failure reports a dotted key such as "xcode.<inner key>", which a caller can tell
    // apart from a top-level key.
    auto xcode = nested<XcodeInstallation>(object, QStringLiteral("xcode"));
    if (!xcode)
        return std::unexpected(xcode.error());
    auto container = nested<ProjectContainer>(object, QStringLiteral("container"));
    if (!container)
        return std::unexpected(container.error());
    auto scheme = Json::requiredString(object, QStringLiteral("scheme"));
    if (!scheme)
        return std::unexpected(scheme.error());
    auto destination = nested<RunDestination>(object, QStringLiteral("destination"));
    if (!destination)
        return std::unexpected(destination.error());
    auto buildConfiguration = Json::requiredString(object, QStringLiteral("buildConfiguration"));
    if (!buildConfiguration)
        return std::unexpected(buildConfiguration.error());
    auto inherits = Json::requiredBool(object, QStringLiteral("inheritsSchemeLaunchSettings"));
    if (!inherits)
        return std::unexpected(inherits.error());
    auto arguments = Json::requiredStringArray(object, QStringLiteral("additionalLaunchArguments"));
    if (!arguments)
        return std::unexpected(arguments.error());
    auto overrides = Json::requiredStringMap(object, QStringLiteral("environmentOverrides"));
    if (!overrides)
        return std::unexpected(overrides.error());
    auto provisioning = Json::requiredBool(object, QStringLiteral("allowProvisioningUpdates"));
    if (!provisioning)
        return std::unexpected(provisioning.error());
    // The only key allowed to be missing: an absent flag reads as false through value_or below.
    auto uninstall = Json::optionalBool(object, QStringLiteral("uninstallSimulatorAppBeforeRun"));
    if (!uninstall)
        return std::unexpected(uninstall.error());
    auto createdAt = Json::requiredDate(object, QStringLiteral("createdAt"));
    if (!createdAt)
        return std::unexpected(createdAt.error());
    auto updatedAt = Json::requiredDate(object, QStringLiteral("updatedAt"));
    if (!updatedAt)
        return std::unexpected(updatedAt.error());

    // A flag left over from a simulator destination means nothing for a Mac or a device.
    const bool uninstallBeforeRun
            = uninstall->value_or(false) && destination->kind() == RunDestinationKind::simulator;

    // Aggregate initialisation follows the struct's declared field order; several neighbouring
    // members are both strings or both bools, so a value put in the wrong position can still
    // compile and land on the wrong member.
    return RunnerConfiguration{*id,
                               std::move(*name),
                               std::move(*xcode),
                               std::move(*container),
                               std::move(*scheme),
                               std::move(*destination),
                               std::move(*buildConfiguration),
                               *inherits,
                               std::move(*arguments),
                               std::move(*overrides),
                               *provisioning,
                               uninstallBeforeRun,
                               *createdAt,
                               *updatedAt};
}

// Chained in three steps because the map needs its own helper: the first call mixes the seed with
// the fields up to the launch arguments, the map is folded into that result, and the last call
// adds the remaining four fields.
size_t qHash(const RunnerConfiguration &configuration, size_t seed) noexcept
{
    size_t result = qHashMulti(seed,
                               configuration.id,
                               configuration.name,
                               configuration.xcode,
                               configuration.container,
                               configuration.scheme,
                               configuration.destination,
                               configuration.buildConfiguration,
                               configuration.inheritsSchemeLaunchSettings,
                               configuration.additionalLaunchArguments);
    result = ValueHashing::hashStringMap(configuration.environmentOverrides, result);
    // Both dates take part, so two configurations differing only in updatedAt hash differently, in
    // line with the defaulted equality.
    return qHashMulti(result,
                      configuration.allowProvisioningUpdates,
                      configuration.uninstallSimulatorAppBeforeRun,
                      configuration.createdAt,
                      configuration.updatedAt);
}
