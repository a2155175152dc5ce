#pragma once

#include "CliInvocation.h"

#include <QStringList>

#include <expected>

// The command line, read into the one request it asks for. Anything wrong (an unknown command or
// option, a missing value, a malformed UUID or number) is refused here, so no request leaves for
// a command line that could not mean it. Paths are made absolute against `workingFolder`:
// Quillstem resolves them in a folder of its own.
namespace CliArguments {

[[nodiscard]] std::expected<CliInvocation, CliUsageError> parse(const QStringList &arguments,
                                                                const QString &workingFolder);

} // namespace CliArguments
