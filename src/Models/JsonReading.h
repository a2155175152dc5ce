#pragma once

#include "Models/JsonDecodingError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// What every value type's fromJson() is written in: typed reads of one key that say which key
// was wrong and how.
namespace Json {

// Optional reads accept a missing key or null as absent.
JsonResult<QString> requiredString(const QJsonObject &object, const QString &key);
JsonResult<std::optional<QString>> optionalString(const QJsonObject &object, const QString &key);
JsonResult<bool> requiredBool(const QJsonObject &object, const QString &key);
JsonResult<std::optional<bool>> optionalBool(const QJsonObject &object, const QString &key);
JsonResult<qint64> requiredInteger(const QJsonObject &object, const QString &key);
JsonResult<std::optional<qint64>> optionalInteger(const QJsonObject &object, const QString &key);
JsonResult<double> requiredDouble(const QJsonObject &object, const QString &key);
JsonResult<QDateTime> requiredDate(const QJsonObject &object, const QString &key);
JsonResult<std::optional<QDateTime>> optionalDate(const QJsonObject &object, const QString &key);
JsonResult<QUuid> requiredUuid(const QJsonObject &object, const QString &key);
JsonResult<std::optional<QUuid>> optionalUuid(const QJsonObject &object, const QString &key);
JsonResult<QJsonObject> requiredObject(const QJsonObject &object, const QString &key);
JsonResult<std::optional<QJsonObject>> optionalObject(const QJsonObject &object,
                                                      const QString &key);
JsonResult<QJsonArray> requiredArray(const QJsonObject &object, const QString &key);
JsonResult<QStringList> requiredStringArray(const QJsonObject &object, const QString &key);
JsonResult<QMap<QString, QString>> requiredStringMap(const QJsonObject &object, const QString &key);

// Parses a whole document that must be an object.
JsonResult<QJsonObject> parseObject(const QByteArray &data);

} // namespace Json
