#include "RootLayout.h"

#include <QJsonArray>

namespace RootLayout {

namespace {

// Identifiers are stored with the CoreSimulator device type prefix, so callers pass only the last
// part. For example, iPhone-16 becomes com.apple.CoreSimulator.SimDeviceType.iPhone-16.
QJsonObject deviceType(const QString &identifier, const QString &name, const QString &family)
{
    return {{QStringLiteral("identifier"),
             QStringLiteral("com.apple.CoreSimulator.SimDeviceType.") + identifier},
            {QStringLiteral("name"), name},
            {QStringLiteral("productFamily"), family}};
}

// Every simulator is tied to the single runtime defined below and starts shut down and available.
// Its device type gets the same prefix as in deviceType.
QJsonObject simulator(const QString &udid, const QString &name, const QString &deviceTypeIdentifier)
{
    return {{QStringLiteral("udid"), udid},
            {QStringLiteral("name"), name},
            {QStringLiteral("deviceTypeIdentifier"),
             QStringLiteral("com.apple.CoreSimulator.SimDeviceType.") + deviceTypeIdentifier},
            {QStringLiteral("runtimeIdentifier"),
             QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-18-4")},
            {QStringLiteral("state"), QStringLiteral("Shutdown")},
            {QStringLiteral("isAvailable"), true}};
}

} // namespace

QJsonObject initialState()
{
    // The Mac's architecture is also what destinations prints on every simulator line, and its
    // variant appears on the Mac's own line.
    const QJsonObject mac{
            {QStringLiteral("identifier"), QStringLiteral("00006001-001C30D02E38801E")},
            {QStringLiteral("name"), QStringLiteral("My Mac")},
            {QStringLiteral("architecture"), QStringLiteral("arm64")},
            {QStringLiteral("variant"), QStringLiteral("Designed for [iPad,iPhone]")}};
    // This identifier must equal the one each simulator names, or the simulators drop out of the
    // destination lists. The iOS platform and isAvailable true are what keep them listed.
    const QJsonArray runtimes{
            QJsonObject{{QStringLiteral("identifier"),
                         QStringLiteral("com.apple.CoreSimulator.SimRuntime.iOS-18-4")},
                        {QStringLiteral("name"), QStringLiteral("iOS 18.4")},
                        {QStringLiteral("version"), QStringLiteral("18.4")},
                        {QStringLiteral("buildversion"), QStringLiteral("22E238")},
                        {QStringLiteral("platform"), QStringLiteral("iOS")},
                        {QStringLiteral("isAvailable"), true}}};
    // There are four device types but only three simulators, so the last type has no simulator.
    const QJsonArray deviceTypes{deviceType(QStringLiteral("iPhone-16-Pro"),
                                            QStringLiteral("iPhone 16 Pro"),
                                            QStringLiteral("iPhone")),
                                 deviceType(QStringLiteral("iPhone-16"),
                                            QStringLiteral("iPhone 16"),
                                            QStringLiteral("iPhone")),
                                 deviceType(QStringLiteral("iPad-Pro-13-inch-M4-8GB"),
                                            QStringLiteral("iPad Pro 13-inch (M4)"),
                                            QStringLiteral("iPad")),
                                 deviceType(QStringLiteral("iPad-Air-11-inch-M2"),
                                            QStringLiteral("iPad Air 11-inch (M2)"),
                                            QStringLiteral("iPad"))};
    const QJsonArray simulators{simulator(QStringLiteral("5A3C1E2B-7D4F-4E8A-9B61-0C2D3E4F5A61"),
                                          QStringLiteral("iPhone 16 Pro"),
                                          QStringLiteral("iPhone-16-Pro")),
                                simulator(QStringLiteral("8F2E4D6C-1A3B-4C5D-8E7F-9A0B1C2D3E4F"),
                                          QStringLiteral("iPhone 16"),
                                          QStringLiteral("iPhone-16")),
                                simulator(QStringLiteral("C4B3A291-8E7D-4F6C-A5B4-3C2D1E0F9A8B"),
                                          QStringLiteral("iPad Pro 13-inch (M4)"),
                                          QStringLiteral("iPad-Pro-13-inch-M4-8GB"))};
    // Neither device starts with installedApps; devicectl install adds it. The second device
    // carries an ineligibilityReason, so destinations lists it only as ineligible.
    const QJsonArray devices{
            QJsonObject{{QStringLiteral("identifier"), QStringLiteral("00008120-001A2D3E0C3BC01E")},
                        {QStringLiteral("name"), QStringLiteral("Quillstem Test iPhone")},
                        {QStringLiteral("platform"), QStringLiteral("iOS")},
                        {QStringLiteral("architecture"), QStringLiteral("arm64")},
                        {QStringLiteral("osVersion"), QStringLiteral("18.3.2")}},
            QJsonObject{{QStringLiteral("identifier"), QStringLiteral("00008030-000E4D2A3C88802E")},
                        {QStringLiteral("name"), QStringLiteral("Old iPad")},
                        {QStringLiteral("platform"), QStringLiteral("iOS")},
                        {QStringLiteral("architecture"), QStringLiteral("arm64")},
                        {QStringLiteral("osVersion"), QStringLiteral("15.8.3")},
                        {QStringLiteral("ineligibilityReason"),
                         QStringLiteral("iPadOS 15.8.3 doesn\u2019t match SampleApp.app\u2019s iOS "
                                        "17.0 deployment target. "
                                        "Upgrade Old iPad\u2019s iPadOS version, or lower the "
                                        "deployment target, then try again.")}}};
    // These top-level keys are the names the other tools read, such as mac, runtimes, simulators,
    // devices and answers.
    return {{QStringLiteral("selectedDeveloperDirectory"),
             QStringLiteral("/Applications/Xcode.app/Contents/Developer")},
            {QStringLiteral("mac"), mac},
            {QStringLiteral("runtimes"), runtimes},
            {QStringLiteral("deviceTypes"), deviceTypes},
            {QStringLiteral("simulators"), simulators},
            {QStringLiteral("devices"), devices},
            {QStringLiteral("answers"), QJsonObject()}};
}

} // namespace RootLayout
