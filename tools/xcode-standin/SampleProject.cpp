/*
 * Writes the sample Xcode project of a new root: its shared scheme from the template text, and its
 * side file as indented JSON. Both go through writeFile, which creates the parent folders and
 * commits through QSaveFile. The first failure stops the run, and its message is returned to
 * make-root.
 */
#include "Container.h"
#include "RootLayout.h"
#include "SampleProjectTemplates.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace RootLayout {

namespace {

// QSaveFile writes a temporary file and renames it on commit, so a failed write never leaves half
// a file at path.
std::expected<void, QString> writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    file.write(contents);
    if (!file.commit())
        return std::unexpected(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return {};
}

} // namespace

std::expected<void, QString> makeSampleProject(const QString &projectsFolder)
{
    const QString project = projectsFolder + QStringLiteral("/SampleApp/SampleApp.xcodeproj");
    // The scheme is written first; if that fails, no side file is written.
    if (auto written
        = writeFile(project + QStringLiteral("/xcshareddata/xcschemes/SampleApp.xcscheme"),
                    QByteArray(sampleSchemeXml));
        !written)
        return written;
    // The app the later build and launch answers make: a few lines, then it runs until stopped.
    const QJsonObject sideFile{{QStringLiteral("configurations"),
                                QJsonArray{QStringLiteral("Debug"), QStringLiteral("Release")}},
                               {QStringLiteral("targets"), QJsonArray{QStringLiteral("SampleApp")}},
                               {QStringLiteral("app"),
                                QJsonObject{{QStringLiteral("bundleIdentifier"),
                                             QStringLiteral("com.example.SampleApp")},
                                            {QStringLiteral("outputLines"),
                                             QJsonArray{QStringLiteral("SampleApp started"),
                                                        QStringLiteral("Loaded 3 sample items"),
                                                        QStringLiteral("Ready")}},
                                            {QStringLiteral("runsUntilStopped"), true}}},
                               {QStringLiteral("answers"), QJsonObject()}};
    // The side file sits inside the .xcodeproj folder, under the name that Container gives it.
    return writeFile(project + QLatin1Char('/') + Container::sideFileName(),
                     QJsonDocument(sideFile).toJson(QJsonDocument::Indented));
}

} // namespace RootLayout
