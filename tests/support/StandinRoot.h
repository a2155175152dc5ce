#pragma once

#include "Platform/SystemPaths.h"

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

// A system root of the stand-in toolchain in a temporary folder, made with "xcode-standin
// make-root" and removed with the fixture: Applications/Xcode.app 16.4 (16F6) selected, the
// simulators and devices of a new root, and Projects/SampleApp/SampleApp.xcodeproj. Tests read
// its paths and set its answer knobs (see tools/xcode-standin/Answer.h for what they do).
class StandinRoot
{
public:
    StandinRoot();

    // False when the root could not be made; error() says why.
    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    static QString standinPath();

    // The root with its links resolved, as the tools print paths under it.
    QString path() const { return m_path; }
    SystemPaths systemPaths() const { return SystemPaths(m_path); }
    // "/Applications/Xcode.app" -> "<root>/Applications/Xcode.app"
    QString pathOf(const QString &systemPath) const { return m_path + systemPath; }

    QString xcodeAppPath() const { return pathOf(QStringLiteral("/Applications/Xcode.app")); }
    QString developerDirectory() const
    {
        return xcodeAppPath() + QStringLiteral("/Contents/Developer");
    }
    QString xcodebuildPath() const
    {
        return developerDirectory() + QStringLiteral("/usr/bin/xcodebuild");
    }
    QString xcodeSelectPath() const { return pathOf(QStringLiteral("/usr/bin/xcode-select")); }
    QString sampleProjectPath() const
    {
        return pathOf(QStringLiteral("/Projects/SampleApp/SampleApp.xcodeproj"));
    }

    QString statePath() const { return pathOf(QStringLiteral("/var/xcode-standin/state.json")); }
    QJsonObject state() const;
    bool writeState(const QJsonObject &state) const;

    // Knobs of one query ("xcodebuild -list", ...) for every container of the root.
    bool setAnswer(const QString &query, const QJsonObject &knobs) const;
    // Knobs of one query in a container's side file, which win over the root's.
    bool setContainerAnswer(const QString &containerPath,
                            const QString &query,
                            const QJsonObject &knobs) const;
    // Replaces one section ("build", "app") of the sample project's side file: what its build
    // prints and how it ends, what its app does (see tools/xcode-standin/BuildAnswer.cpp).
    bool setSampleSection(const QString &section, const QJsonObject &value) const;
    // What "xcode-select -p" prints, as a path under the root
    // ("/Applications/X.app/Contents/Developer"); an empty text selects nothing.
    bool selectDeveloperDirectory(const QString &systemPath) const;
    // Makes the tool at `toolPath` a shell script that runs `prelude` (bash) first and then the
    // stand-in as that tool, as a child of the script: a build script's own helpers, say.
    bool wrapTool(const QString &toolPath, const QString &prelude) const;
    // Makes xcodebuild a build script that starts three helpers before it builds: "sleep 300",
    // which ignores interrupt and termination, "sleep 301", which does not, and "sleep 302" under
    // a shell of its own; then it runs `step` (bash), and then the build. Queries start none:
    // they end on their own and leave nothing.
    bool startHelpersWithBuilds(const QString &step = {}) const;
    // How many of those helpers are among `pids`.
    static int buildHelpersIn(const QList<qint64> &pids);
    // Whether the stand-in's own build, which the script runs last, is among `pids`.
    static bool buildIn(const QList<qint64> &pids);
    // Another Xcode application at `appPath` (a path on disk, usually pathOf(...)).
    bool makeXcode(const QString &appPath, const QString &version, const QString &build) const;

private:
    QTemporaryDir m_folder;
    QString m_path;
    QString m_error;
};
