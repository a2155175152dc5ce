#pragma once

#include "ViewModels/Configuration/ConfigurationEditorError.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <expected>

// The two launch-option texts of the editor, one entry per line: extra arguments, and
// environment overrides as "KEY=VALUE". A line ends at any line break a user can type or paste
// (LF, CR, CR LF, VT, FF, U+0085, U+2028, U+2029).
namespace LaunchOptionsText {

using Environment = QMap<QString, QString>;

// The pieces between line breaks, empty ones dropped; blank ones kept, untrimmed.
QStringList lines(QStringView text);

// Each line trimmed is one argument, spaces and quotes inside included; blank lines give none.
QStringList launchArguments(QStringView text);

// Lines are numbered after empty ones are dropped, so a blank line still uses up its number. The
// first "=" splits a line: the name is trimmed, the value is kept as typed up to the line's
// trimmed end, further "=" included. A later line for the same name wins.
[[nodiscard]] std::expected<Environment, ConfigurationEditorError> environmentOverrides(
        QStringView text);

// The texts the editor shows for stored values: arguments in order, variables by name in
// character-code order, one per line.
QString argumentsText(const QStringList &arguments);
QString environmentText(const Environment &environment);

} // namespace LaunchOptionsText
