/*
 * Builds simctl-style listing text for tests from small JSON objects. Helpers make device-type,
 * runtime and device objects with fixed keys, adding optional keys only when a value is given.
 * listing() puts three collections into one document under devicetypes, runtimes and devices and
 * returns it as text. recorded() reads a saved listing from disk instead.
 */
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTest>

// Small simctl listings written as JSON values, so that each test states only the keys it is
// about.
namespace CatalogJson {

inline QString typeIdentifier(const QString &name)
{
    // Prefixes the bare name with the CoreSimulator device-type namespace, so iPhone-16 becomes
    // com.apple.CoreSimulator.SimDeviceType.iPhone-16.
    return QStringLiteral("com.apple.CoreSimulator.SimDeviceType.") + name;
}

inline QJsonObject deviceType(const QString &identifier,
                              const QString &name,
                              const QString &family,
                              const QString &minimum = {},
                              const QString &maximum = {})
{
    QJsonObject type{{QStringLiteral("identifier"), identifier},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("productFamily"), family}};
    // Each runtime bound is added only when given, so a type can be left unbounded on either side.
    if (!minimum.isEmpty())
        type.insert(QStringLiteral("minRuntimeVersionString"), minimum);
    if (!maximum.isEmpty())
        type.insert(QStringLiteral("maxRuntimeVersionString"), maximum);
    return type;
}

inline QJsonObject runtime(const QString &identifier,
                           const QString &name,
                           const QString &platform,
                           const QString &version)
{
    // Every runtime built here is marked available.
    return {{QStringLiteral("identifier"), identifier},
            {QStringLiteral("name"), name},
            {QStringLiteral("platform"), platform},
            {QStringLiteral("version"), version},
            {QStringLiteral("isAvailable"), true}};
}

// Takes the runtime by value, so the caller's object is unchanged and the returned copy gains
// supportedDeviceTypes.
inline QJsonObject withSupported(QJsonObject runtime, const QJsonArray &types)
{
    runtime.insert(QStringLiteral("supportedDeviceTypes"), types);
    return runtime;
}

inline QJsonObject device(const QString &udid,
                          const QString &name,
                          const QString &typeIdentifier = {})
{
    // Devices start in the Shutdown state and available; deviceTypeIdentifier is omitted when it
    // is empty.
    QJsonObject device{{QStringLiteral("udid"), udid},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("state"), QStringLiteral("Shutdown")},
                       {QStringLiteral("isAvailable"), true}};
    if (!typeIdentifier.isEmpty())
        device.insert(QStringLiteral("deviceTypeIdentifier"), typeIdentifier);
    return device;
}

inline QString listing(const QJsonArray &deviceTypes,
                       const QJsonArray &runtimes,
                       const QJsonObject &devices = {})
{
    // devices is an object rather than an array and defaults to empty; the document is serialized
    // with QJsonDocument's default indented format.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("devicetypes"), deviceTypes},
                                                       {QStringLiteral("runtimes"), runtimes},
                                                       {QStringLiteral("devices"), devices}})
                                     .toJson());
}

inline QString recorded(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file returns an empty string rather than failing here.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace CatalogJson
