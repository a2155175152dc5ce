#pragma once

#include "BuildServicing.h"
#include "Models/RunDestination.h"
#include "Platform/AppPaths.h"
#include "Process/ProcessRunner.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Builds the scheme of a configuration with its Xcode's xcodebuild into a derived-data folder of
// that configuration alone ("DerivedData/<ID>" in the application folder, reused by every build of
// it), then asks for the scheme's build settings as JSON and picks the one runnable application
// by a fixed score. The service runs one command at a time on a runner of its own.
class BuildService final : public BuildServicing
{
public:
    // One target's entry of the settings output.
    struct BuildSettingsRecord
    {
        QString target;
        QMap<QString, QString> settings;

        bool operator==(const BuildSettingsRecord &) const = default;
    };

    explicit BuildService(AppPaths paths = AppPaths::standard(), ProcessRunner::Sleep sleep = {});

    QCoro::Task<Result> build(RunnerConfiguration configuration,
                              OutputHandler onOutput = {},
                              std::stop_token stopToken = {}) override;

    QString derivedDataPath(const RunnerConfiguration &configuration) const;

    // <developer dir>/usr/bin/xcodebuild -project|-workspace PATH -scheme S -configuration C
    // -destination id=ID -destination-timeout 20 -derivedDataPath DD ACTION…, started in the
    // folder that holds the container.
    static Command xcodebuildCommand(const RunnerConfiguration &configuration,
                                     const QString &derivedDataPath,
                                     const QStringList &actionArguments);
    // The provisioning pair only for a device that allows provisioning updates, then
    // "-hideShellScriptEnvironment" "build".
    static QStringList buildActionArguments(const RunnerConfiguration &configuration);
    static QStringList settingsActionArguments();

    // The settings output: a JSON array of objects; objects without "buildSettings" are skipped.
    [[nodiscard]] static std::expected<QList<BuildSettingsRecord>, BuildServiceError>
    parseBuildSettings(const QString &output);
    // "iphonesimulator", "iphoneos", … "macosx" for a destination's platform text.
    static QString sdkPlatformName(const RunDestination &destination);
    // The best-scoring application target that is no app extension; the first of equals wins.
    static std::optional<BuildSettingsRecord> runnableBuildSettings(
            const QList<BuildSettingsRecord> &records,
            const RunDestination &destination,
            const QString &scheme);
    static int productScore(const BuildSettingsRecord &record,
                            const QString &sdkName,
                            const QString &scheme);
    // The product of the chosen record: the application on disk and its bundle identifier.
    [[nodiscard]] static std::expected<BuiltProduct, BuildServiceError> builtProduct(
            const BuildSettingsRecord &record, const QString &derivedDataPath);

private:
    AppPaths m_paths;
    ProcessRunner m_processRunner;
};
