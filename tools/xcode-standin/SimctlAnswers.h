#pragma once

#include <QStringList>

struct Invocation;

// The run-related simctl subcommands: booting, the installed applications and launching. The
// installed apps of a simulator are kept in its entry of the root state ("installedApps":
// bundle identifier -> {"path", "name", "launchedPid"}) with their bundles copied under
// var/xcode-standin/simulators/<UDID>/Applications/.
namespace SimctlAnswers {

int boot(const Invocation &invocation, const QStringList &arguments);
int bootStatus(const Invocation &invocation, const QStringList &arguments);
int listApps(const Invocation &invocation, const QStringList &arguments);
int install(const Invocation &invocation, const QStringList &arguments);
int uninstall(const Invocation &invocation, const QStringList &arguments);
int launch(const Invocation &invocation, const QStringList &arguments);

} // namespace SimctlAnswers
