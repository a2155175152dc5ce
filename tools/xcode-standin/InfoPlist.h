#pragma once

#include <QMap>
#include <QString>

#include <expected>

// The string values of an application's "Info.plist" in its XML form: all the stand-in writes
// into the bundles it lays out, and all it reads back.
namespace InfoPlist {

std::expected<QMap<QString, QString>, QString> read(const QString &path);
std::expected<void, QString> write(const QString &path, const QMap<QString, QString> &values);

} // namespace InfoPlist
