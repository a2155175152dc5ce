/*
 * Builds the JSON that xcodebuild -showBuildSettings -json prints for the container's scheme: one
 * settings object shared by two entries, the widget extension first and the application second.
 * The destination, the default Debug configuration and the products-folder name are resolved as in
 * the build answer. The target and bundle identifier come from the same helpers, so with the same
 * arguments these paths name the bundle a build lays out. Errors are returned through failure with
 * the build's statuses.
 */
#include "BuildDestination.h"
#include "Container.h"
#include "XcodebuildAnswers.h"
#include "XcodebuildArguments.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

// "xcodebuild ... -showBuildSettings -json": one entry per target of the scheme. Next to the
// application there is always a widget extension, listed first, which a caller must not take
// for the runnable product.

namespace {

// One element of the listing; its action is always "build".
QJsonObject entry(const QString &target, const QJsonObject &settings)
{
    return {{QStringLiteral("action"), QStringLiteral("build")},
            {QStringLiteral("target"), target},
            {QStringLiteral("buildSettings"), settings}};
}

} // namespace

namespace XcodebuildAnswers {

GeneratedAnswer buildSettings(const Container &container,
                              const XcodebuildArguments &arguments,
                              const QJsonObject &state)
{
    // An unknown scheme gives 65 and a destination not found gives 70, as in the build. A missing
    // derived-data folder is no error here.
    if (const QString unknown = unknownSchemeError(container, arguments.scheme); !unknown.isEmpty())
        return failure(unknown, 65);
    const auto destination = BuildDestination::find(arguments, state);
    if (!destination)
        return failure(destination.error(), 70);

    const QString configuration
            = arguments.configuration.isEmpty() ? QStringLiteral("Debug") : arguments.configuration;
    // Without -derivedDataPath the paths are reported under /tmp/DerivedData.
    const QString derivedData = arguments.derivedDataPath.isEmpty()
            ? QStringLiteral("/tmp/DerivedData")
            : arguments.derivedDataPath;
    const QString productsFolder = derivedData + QStringLiteral("/Build/Products/")
            + destination->productsFolderName(configuration);
    const QString target = buildTarget(container, arguments);
    const QString bundleIdentifier = builtBundleIdentifier(container, target);
    // The extension is named after the target. For example, target "Notes" gives
    // NotesWidgets.appex with identifier com.example.Notes.widgets.
    const QString extension = target + QStringLiteral("Widgets");
    const bool mac = destination->isMac();

    // Both entries copy these keys, MACH_O_TYPE included, so the two differ only in the keys
    // inserted below, such as WRAPPER_EXTENSION and PRODUCT_TYPE.
    const QJsonObject common{
            {QStringLiteral("CONFIGURATION"), configuration},
            {QStringLiteral("BUILT_PRODUCTS_DIR"), productsFolder},
            {QStringLiteral("TARGET_BUILD_DIR"), productsFolder},
            {QStringLiteral("PLATFORM_NAME"), destination->platformName},
            {QStringLiteral("SDK_NAME"), destination->platformName + QStringLiteral("18.5")},
            {QStringLiteral("PROJECT_NAME"), container.name()},
            {QStringLiteral("PROJECT_DIR"), QFileInfo(container.path()).absolutePath()},
            {QStringLiteral("ARCHS"), QStringLiteral("arm64")},
            {QStringLiteral("MACH_O_TYPE"), QStringLiteral("mh_execute")},
    };

    QJsonObject extensionSettings = common;
    extensionSettings.insert(QStringLiteral("TARGET_NAME"), extension);
    extensionSettings.insert(QStringLiteral("PRODUCT_NAME"), extension);
    extensionSettings.insert(QStringLiteral("WRAPPER_EXTENSION"), QStringLiteral("appex"));
    extensionSettings.insert(QStringLiteral("FULL_PRODUCT_NAME"),
                             extension + QStringLiteral(".appex"));
    extensionSettings.insert(QStringLiteral("PRODUCT_TYPE"),
                             QStringLiteral("com.apple.product-type.app-extension"));
    extensionSettings.insert(QStringLiteral("PRODUCT_BUNDLE_IDENTIFIER"),
                             bundleIdentifier + QStringLiteral(".widgets"));
    extensionSettings.insert(QStringLiteral("SKIP_INSTALL"), QStringLiteral("YES"));
    extensionSettings.insert(QStringLiteral("EXECUTABLE_PATH"),
                             QStringLiteral("%1.appex/%1").arg(extension));

    QJsonObject appSettings = common;
    appSettings.insert(QStringLiteral("TARGET_NAME"), target);
    appSettings.insert(QStringLiteral("PRODUCT_NAME"), target);
    appSettings.insert(QStringLiteral("EXECUTABLE_NAME"), target);
    appSettings.insert(QStringLiteral("WRAPPER_EXTENSION"), QStringLiteral("app"));
    appSettings.insert(QStringLiteral("FULL_PRODUCT_NAME"), target + QStringLiteral(".app"));
    appSettings.insert(QStringLiteral("PRODUCT_TYPE"),
                       QStringLiteral("com.apple.product-type.application"));
    appSettings.insert(QStringLiteral("PRODUCT_BUNDLE_IDENTIFIER"), bundleIdentifier);
    appSettings.insert(QStringLiteral("SKIP_INSTALL"), QStringLiteral("NO"));
    // Matches the paths BuiltApp::make writes: Notes.app/Contents/MacOS/Notes for this Mac, and
    // Notes.app/Notes otherwise.
    appSettings.insert(QStringLiteral("EXECUTABLE_PATH"),
                       mac ? QStringLiteral("%1.app/Contents/MacOS/%1").arg(target)
                           : QStringLiteral("%1.app/%1").arg(target));

    // The extension is listed first, ahead of the application.
    const QJsonArray entries{entry(extension, extensionSettings), entry(target, appSettings)};
    return GeneratedAnswer{QJsonDocument(entries).toJson(QJsonDocument::Indented), {}, 0};
}

} // namespace XcodebuildAnswers
