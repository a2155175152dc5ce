#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <expected>

// The paths a caller gives in the environment, read as the caller means them. The tool reads a
// relative one against the caller's folder, as the kernel and Qt do; the application it starts
// works in "/" (it keeps no folder of the caller's busy), where the same value would name
// another socket, data folder or system root. So, before anything reads them, the tool makes each
// relative value absolute against its own working folder, in its own environment: its own
// look-ups and the environment it hands on then speak of the same files.
//
// Qt (6.4) takes a relative XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME or XDG_RUNTIME_DIR as
// it is, against the working folder, where the XDG convention would ignore it; the application
// started by hand from a folder does the same. The tool follows Qt rather than the convention, so
// that a call from a folder and the application started from that folder use the same folders,
// and drops no value: neither side ignores one.
namespace CliCallerPaths {

// The variables whose values are the paths of the socket and the folders that tool and
// application must agree on.
const QList<QByteArray> &variables();

// Each relative value of those made absolute against the working folder, in this process's
// environment (call it while no other thread reads the environment). Fails, changing nothing,
// when there is a relative value and the working folder is gone: the value then names nothing,
// here or anywhere the application could be started.
[[nodiscard]] std::expected<void, QString> makeAbsolute();

} // namespace CliCallerPaths
