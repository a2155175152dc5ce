#include "ControlCharacters.h"

#include <algorithm>

namespace ControlCharacters {

bool contains(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isControl(c.unicode()); });
}

QString escaped(QStringView text)
{
    if (!contains(text))
        return text.toString();
    QString result;
    result.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!isControl(c.unicode())) {
            result.append(c);
            continue;
        }
        switch (c.unicode()) {
        case u'\n':
            result.append(QLatin1String("\\n"));
            break;
        case u'\r':
            result.append(QLatin1String("\\r"));
            break;
        case u'\t':
            result.append(QLatin1String("\\t"));
            break;
        default:
            result.append(
                    QStringLiteral("\\u{%1}").arg(QString::number(c.unicode(), 16)
                                                          .toUpper()
                                                          .rightJustified(2, QLatin1Char('0'))));
            break;
        }
    }
    return result;
}

} // namespace ControlCharacters
