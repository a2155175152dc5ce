#pragma once

#include <QJsonObject>
#include <QString>

#include <expected>

// What "make-root" lays out, one piece per function so that later tools add theirs.
namespace RootLayout {

// A link named `linkPath` to this program, replacing whatever was there.
std::expected<void, QString> linkTool(const QString &linkPath);
// An Xcode application: Info.plist with the version and build, Contents/MacOS/Xcode,
// Contents/Developer/usr/bin/xcodebuild and the device viewer Simulator.app.
std::expected<void, QString> makeXcode(const QString &appPath,
                                       const QString &version,
                                       const QString &build);
// The world of a new root: the selected Xcode, this Mac, an iOS runtime with iPhone and iPad
// simulators, one connected device and one that is not eligible.
QJsonObject initialState();
// Projects/SampleApp/SampleApp.xcodeproj with its shared scheme and side file.
std::expected<void, QString> makeSampleProject(const QString &projectsFolder);

} // namespace RootLayout
