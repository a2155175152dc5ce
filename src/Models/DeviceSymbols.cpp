/*
 * Picks a symbol by the first keyword in the table, in table order, that the text contains.
 */
#include "DeviceSymbols.h"

#include <utility>

namespace DeviceSymbols {

std::optional<QString> forHardwareWords(QStringView lowerText)
{
    // Order decides ties: "iphone watch" answers "iphone", since iphone is tested before watch.
    static constexpr std::pair<QLatin1StringView, QLatin1StringView> rules[] = {
            {QLatin1StringView("ipad"), QLatin1StringView("ipad")},
            {QLatin1StringView("iphone"), QLatin1StringView("iphone")},
            {QLatin1StringView("ipod"), QLatin1StringView("ipod")},
            {QLatin1StringView("vision"), QLatin1StringView("vision.pro")},
            {QLatin1StringView("watch"), QLatin1StringView("applewatch")},
            {QLatin1StringView("apple tv"), QLatin1StringView("appletv")},
    };
    for (const auto &[keyword, symbol] : rules) {
        if (lowerText.contains(keyword))
            return QString(symbol);
    }
    // None when no keyword matches, empty text included.
    return std::nullopt;
}

} // namespace DeviceSymbols
