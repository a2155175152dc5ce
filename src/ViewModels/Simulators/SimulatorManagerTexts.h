#pragma once

#include "Models/RunnerConfiguration.h"
#include "Models/SimulatorDevice.h"

#include <QList>
#include <QLocale>
#include <QString>

// The texts of the simulator manager's views that depend on what they show, kept here so that
// tests read them without a window.
namespace SimulatorManagerTexts {

// How a simulator's state is coloured.
enum class StateTone { unavailable, booted, other };

// The reported state, or "Unavailable" for an unavailable simulator.
QString stateText(const SimulatorDevice &device);
StateTone stateTone(const SimulatorDevice &device);
// "iOS 18.4 · Booted": the sidebar row's second line.
QString sidebarDetail(const SimulatorDevice &device);
QString deviceTypeText(const SimulatorDevice &device);
// The data folder's size in the file style, or none when unknown or empty.
std::optional<QString> localDataText(const SimulatorDevice &device,
                                     const QLocale &locale = QLocale());
// The detail's notice about the saved configurations on the simulator.
QString usageMessage(const QList<RunnerConfiguration> &configurations);
QString deleteHelpText(bool isUsedByActiveOperation);
QString deletionAlertTitle(const SimulatorDevice &device);
QString createHelpText(bool requiresMutationReview, bool hasAvailableRuntime);
QString managedBy(const QString &xcodeName);
QString noSimulatorsDescription(const QString &xcodeName);
QString createSheetSubtitle(const QString &xcodeName);
QString duplicateSheetTitle(const SimulatorDevice &device);

} // namespace SimulatorManagerTexts
