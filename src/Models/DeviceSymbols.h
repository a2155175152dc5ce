#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The hardware words that destinations and simulators share for picking a system symbol.
namespace DeviceSymbols {

// Tests a lower-case text for "ipad", "iphone", "ipod", "vision", "watch" and "apple tv", in
// this order, and answers the symbol of the first it contains. Callers add their own last words.
std::optional<QString> forHardwareWords(QStringView lowerText);

} // namespace DeviceSymbols
