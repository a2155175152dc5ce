#include "SimulatorDevice.h"

#include <QStringList>

#include <utility>

namespace {

// Tested in this order; the first keyword the text contains decides.
constexpr std::pair<QLatin1StringView, QLatin1StringView> deviceSymbols[] = {
        {QLatin1StringView("ipad"), QLatin1StringView("ipad")},
        {QLatin1StringView("iphone"), QLatin1StringView("iphone")},
        {QLatin1StringView("ipod"), QLatin1StringView("ipod")},
        {QLatin1StringView("vision"), QLatin1StringView("vision.pro")},
        {QLatin1StringView("watch"), QLatin1StringView("applewatch")},
        {QLatin1StringView("apple tv"), QLatin1StringView("appletv")},
        {QLatin1StringView("tvos"), QLatin1StringView("appletv")},
};

} // namespace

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
    const QString text = (productFamily.value_or(QString()) + u' '
                          + deviceTypeName.value_or(QString()) + u' ' + name)
                                 .toLower();
    for (const auto &[keyword, symbol] : deviceSymbols) {
        if (text.contains(keyword))
            return symbol;
    }
    return QStringLiteral("iphone");
}
