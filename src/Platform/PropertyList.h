#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <expected>

// Property lists in all three forms the developer tools write: XML and binary (read with
// libplist) and the older text form that "simctl listapps" prints. Dictionaries become
// QVariantMap, arrays QVariantList, texts QString, data QByteArray, dates QDateTime in UTC,
// integers qint64, reals double, Booleans bool.
namespace PropertyList {

struct ReadError
{
    QString reason;
    QString description() const
    {
        return QStringLiteral("The property list could not be read: %1").arg(reason);
    }
    bool operator==(const ReadError &) const = default;
};

// The form is told from the bytes themselves.
[[nodiscard]] std::expected<QVariant, ReadError> fromData(const QByteArray &data);
[[nodiscard]] std::expected<QVariant, ReadError> fromFile(const QString &path);

} // namespace PropertyList
