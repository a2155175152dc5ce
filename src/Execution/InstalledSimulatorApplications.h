#pragma once

#include "SimulatorApplicationListError.h"

#include <QSet>
#include <QString>

#include <expected>

namespace InstalledSimulatorApplications {

// The bundle identifiers of the applications that "simctl listapps" listed: every key of the
// top-level dictionary, and every non-empty "CFBundleIdentifier" text inside its entries, exactly
// as written. Entries of unexpected shape are skipped; only unreadable text fails.
[[nodiscard]] std::expected<QSet<QString>, SimulatorApplicationListError>
installedBundleIdentifiers(const QString &listAppsOutput);

} // namespace InstalledSimulatorApplications
