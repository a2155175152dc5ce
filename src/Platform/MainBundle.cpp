/*
 * Builds the application's bundle description. current() climbs from the executable's folder past
 * MacOS and then Contents to find the bundle root. It pairs that root with its Contents/Resources
 * folder and the compiled-in Info values.
 */
#include "MainBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

MainBundle MainBundle::current()
{
    // <bundle>/Contents/MacOS/quillstem: two levels above the executable's folder.
    QDir dir(QCoreApplication::applicationDirPath());
    QString bundle = dir.absolutePath();
    // If the names do not match, bundle keeps the executable's own folder, even when the walk
    // stopped partway up.
    if (dir.dirName() == QLatin1String("MacOS") && dir.cdUp()
        && dir.dirName() == QLatin1String("Contents") && dir.cdUp()) {
        bundle = dir.absolutePath();
    }
    return MainBundle(
            bundle, bundle + QStringLiteral("/Contents/Resources"), builtInInfoDictionary());
}

MainBundle::MainBundle(QString bundlePath, QString resourcePath, QVariantMap infoDictionary)
    : m_bundlePath(std::move(bundlePath))
    , m_resourcePath(std::move(resourcePath))
    , m_info(std::move(infoDictionary))
{ }

QVariantMap MainBundle::builtInInfoDictionary()
{
    return {
            {QStringLiteral("CFBundleName"), QStringLiteral("Quillstem")},
            {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.dovemill.Quillstem")},
            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral(QUILLSTEM_VERSION)},
            {QStringLiteral("CFBundleVersion"), QStringLiteral(QUILLSTEM_BUILD_NUMBER)},
    };
}
