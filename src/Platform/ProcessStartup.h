#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <expected>

class QProcess;

namespace ProcessStartup {

// Waits, without blocking the thread, until a process whose start() was called has started or
// failed to; fails with the platform's reason. A process that is gone meanwhile fails too.
QCoro::Task<std::expected<void, QString>> waitUntilStarted(QProcess *process);

} // namespace ProcessStartup
