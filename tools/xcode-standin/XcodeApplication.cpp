#include "InfoPlist.h"
#include "RootLayout.h"

#include <QMap>

namespace RootLayout {

std::expected<void, QString> makeXcode(const QString &appPath,
                                       const QString &version,
                                       const QString &build)
{
    // CFBundleShortVersionString and DTXcodeBuild are the two keys the -version answer reads back
    // to print its "Xcode" and "Build version" lines.
    const QMap<QString, QString> info{
            {QStringLiteral("CFBundleExecutable"), QStringLiteral("Xcode")},
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.apple.dt.Xcode")},
            {QStringLiteral("CFBundleName"), QStringLiteral("Xcode")},
            {QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL")},
            {QStringLiteral("CFBundleShortVersionString"), version},
            {QStringLiteral("DTXcodeBuild"), build},
    };
    if (auto written = InfoPlist::write(appPath + QStringLiteral("/Contents/Info.plist"), info);
        !written)
        return written;
    if (auto linked = linkTool(appPath + QStringLiteral("/Contents/MacOS/Xcode")); !linked)
        return linked;
    // The link goes exactly where the -version answer expects its path suffix, so that answer can
    // find this bundle's Info.plist from the invoked path.
    if (auto linked = linkTool(appPath + QStringLiteral("/Contents/Developer/usr/bin/xcodebuild"));
        !linked)
        return linked;

    const QString viewer
            = appPath + QStringLiteral("/Contents/Developer/Applications/Simulator.app");
    const QMap<QString, QString> viewerInfo{
            {QStringLiteral("CFBundleExecutable"), QStringLiteral("Simulator")},
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.apple.iphonesimulator")},
            {QStringLiteral("CFBundleName"), QStringLiteral("Simulator")},
            {QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL")},
            {QStringLiteral("CFBundleShortVersionString"), version},
    };
    if (auto written
        = InfoPlist::write(viewer + QStringLiteral("/Contents/Info.plist"), viewerInfo);
        !written)
        return written;
    return linkTool(viewer + QStringLiteral("/Contents/MacOS/Simulator"));
}

} // namespace RootLayout
