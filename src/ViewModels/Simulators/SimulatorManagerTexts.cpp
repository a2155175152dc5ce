/*
 * Maps a simulator's fields and the manager's flags to the strings and colour tone its views show.
 * Each function is a pure mapping with no state. stateText is reused by sidebarDetail, so both
 * read "Unavailable" for an unavailable simulator whatever state it reports.
 */
#include "ViewModels/Simulators/SimulatorManagerTexts.h"

#include <QStringList>

namespace SimulatorManagerTexts {

QString stateText(const SimulatorDevice &device)
{
    // Availability wins over the reported state: an unavailable simulator reads "Unavailable" even
    // when its state is "Booted".
    return device.isAvailable ? device.state : QStringLiteral("Unavailable");
}

StateTone stateTone(const SimulatorDevice &device)
{
    if (!device.isAvailable)
        return StateTone::unavailable;
    // The comparison ignores case, so "booted" and "Booted" both take the booted tone. Any other
    // available state, such as "Shutdown", is other.
    if (device.state.compare(QStringLiteral("Booted"), Qt::CaseInsensitive) == 0)
        return StateTone::booted;
    return StateTone::other;
}

QString sidebarDetail(const SimulatorDevice &device)
{
    return device.runtimeName + QStringLiteral(" · ") + stateText(device);
}

QString deviceTypeText(const SimulatorDevice &device)
{
    return device.deviceTypeName.value_or(QStringLiteral("Unknown"));
}

std::optional<QString> localDataText(const SimulatorDevice &device, const QLocale &locale)
{
    // A size of zero or less counts as unknown, so an empty data folder gives none rather than a
    // zero size.
    if (!device.dataPathSize || *device.dataPathSize < 1)
        return std::nullopt;
    // One decimal in SI units, so 1 500 000 bytes reads "1.5 MB" in an English locale.
    return locale.formattedDataSize(*device.dataPathSize, 1, QLocale::DataSizeSIFormat);
}

QString usageMessage(const QList<RunnerConfiguration> &configurations)
{
    QStringList names;
    for (const RunnerConfiguration &configuration : configurations)
        names.append(configuration.name);
    // The plural s is added for any count but one. Configurations "A" and "B" read "Used by 2
    // Quillstem configurations: A, B." followed by the sentence about deleting.
    return QStringLiteral("Used by ") + QString::number(configurations.size())
            + QStringLiteral(" Quillstem configuration")
            + (configurations.size() == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(": ")
            + names.join(QStringLiteral(", "))
            + QStringLiteral(". Deleting it keeps those configurations intact but marks their "
                             "destination unavailable.");
}

QString deleteHelpText(bool isUsedByActiveOperation)
{
    return isUsedByActiveOperation
            ? QStringLiteral("Stop the active Quillstem operation before deleting this simulator.")
            : QStringLiteral("Permanently delete this simulator and its local data");
}

QString deletionAlertTitle(const SimulatorDevice &device)
{
    return QStringLiteral("Delete ") + device.name + QLatin1Char('?');
}

QString createHelpText(bool requiresMutationReview, bool hasAvailableRuntime)
{
    // Review takes precedence over a missing runtime, so only one reason shows when both apply.
    if (requiresMutationReview)
        return QStringLiteral(
                "Refresh and review the simulator list before creating another simulator.");
    if (!hasAvailableRuntime)
        return QStringLiteral("The selected Xcode does not report an installed Simulator runtime.");
    return QStringLiteral("Create a simulator without opening Xcode");
}

QString managedBy(const QString &xcodeName)
{
    return QStringLiteral("Managed by ") + xcodeName;
}

QString noSimulatorsDescription(const QString &xcodeName)
{
    return QStringLiteral("Create a simulator from an installed runtime in ") + xcodeName
            + QLatin1Char('.');
}

QString createSheetSubtitle(const QString &xcodeName)
{
    return QStringLiteral("Choose from runtimes already installed for ") + xcodeName
            + QLatin1Char('.');
}

QString duplicateSheetTitle(const SimulatorDevice &device)
{
    return QStringLiteral("Duplicate ") + device.name;
}

} // namespace SimulatorManagerTexts
