/*
 * Converts dates and UUIDs between values and the text forms kept in JSON. Writing cuts a date to
 * whole seconds in UTC before formatting it and writes a UUID in upper case without braces. Each
 * parser first checks the exact shape of the text with a regular expression, so looser forms that
 * Qt would also read are refused.
 */
#include "JsonTextForms.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace Json {

QDateTime wholeSeconds(const QDateTime &date)
{
    // An invalid date is returned as it is, so it stays invalid instead of being turned into a
    // time.
    if (!date.isValid())
        return date;
    // Going through epoch seconds drops the milliseconds: 09:30:00.750 at +02:00 becomes 07:30:00
    // UTC.
    return QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC);
}

QString formatDate(const QDateTime &date)
{
    return wholeSeconds(date).toString(Qt::ISODate);
}

std::optional<QDateTime> parseDate(const QString &text)
{
    static const QRegularExpression shape(
            QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:?\d{2})$)"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QString formatUuid(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(
            "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

} // namespace Json
