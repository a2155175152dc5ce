/*
 * Derives display text for one device: a subtitle from its type and runtime names, and a symbol
 * name from the words of its product family, type name and own name.
 */
#include "SimulatorDevice.h"

#include "Models/DeviceSymbols.h"

#include <QStringList>

QString SimulatorDevice::subtitle() const
{
    QStringList parts;
    if (deviceTypeName && !deviceTypeName->isEmpty())
        parts.append(*deviceTypeName);
    if (!runtimeName.isEmpty())
        parts.append(runtimeName);
    return parts.join(QStringLiteral(" · "));
}

QString SimulatorDevice::symbolName() const
{
    // Missing optionals become empty text, and lower-casing the joined words lets DeviceSymbols
    // and the "tvos" check match in any letter case.
    const QString text = (productFamily.value_or(QString()) + u' '
                          + deviceTypeName.value_or(QString()) + u' ' + name)
                                 .toLower();
    if (auto symbol = DeviceSymbols::forHardwareWords(text))
        return *symbol;
    if (text.contains(QLatin1StringView("tvos")))
        return QStringLiteral("appletv");
    return QStringLiteral("iphone");
}
