#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <expected>

// A project or workspace as xcodebuild sees it. Schemes come from the container's real
// ".xcscheme" files (shared and per user; a workspace adds those of the projects it references);
// everything a real project keeps in its project file comes from the side file
// "xcode-standin.json" inside the container:
//
//   "configurations"  build configurations (a project; default Debug and Release)
//   "targets"         target names (default: the project's name)
//   "answers"         answer knobs for this container's queries (see Answer.h)
//
// Later sections ("build", "app") describe what a build prints and what the built app does.
class Container
{
public:
    static QString sideFileName() { return QStringLiteral("xcode-standin.json"); }

    // Fails with xcodebuild's own sentence when there is no such container.
    static std::expected<Container, QString> open(const QString &path, bool isWorkspace);

    QString path() const { return m_path; }
    bool isWorkspace() const { return m_isWorkspace; }
    // "SampleApp" for ".../SampleApp.xcodeproj".
    QString name() const;
    QJsonObject sideFile() const { return m_sideFile; }

    QStringList schemes() const;
    QStringList configurations() const;
    QStringList targets() const;
    // For a workspace: the projects it references, as absolute paths.
    QStringList memberProjects() const;

private:
    Container(QString path, bool isWorkspace, QJsonObject sideFile);

    QString m_path;
    bool m_isWorkspace = false;
    QJsonObject m_sideFile;
};
