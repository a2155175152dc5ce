#pragma once

#include <QDBusConnection>

#include <optional>

// The user's session bus, never started for us: looking it up without an address would let the
// bus library start a bus of its own, and nothing we ask of the desktop is worth a new daemon.
namespace SessionBus {

// An address in the environment, or a bus socket in the runtime folder.
[[nodiscard]] bool isConfigured();

// The session bus when one is configured and reachable.
[[nodiscard]] std::optional<QDBusConnection> connection();

} // namespace SessionBus
