#pragma once

#include "Models/AgentSkillInstallation.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

// Real skill folders on disk for the installer and settings model tests.
namespace SkillFolders {

inline bool writeFile(const QString &path, const QByteArray &contents)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(contents) == contents.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A complete managed skill folder whose texts carry the given version word, so that two
// versions differ in bytes but not in their file list.
inline bool makeManagedSkill(const QString &folder, const QByteArray &version = "1")
{
    return writeFile(folder + QStringLiteral("/.quillstem-managed-skill"),
                     AgentSkillInstallation::markerContents())
            && writeFile(folder + QStringLiteral("/SKILL.md"), "# Skill " + version + "\n")
            && writeFile(folder + QStringLiteral("/agents/openai.yaml"),
                         "interface: " + version + "\n")
            && writeFile(folder + QStringLiteral("/references/commands.md"),
                         "commands " + version + "\n");
}

inline bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData())
            == 0;
}

inline bool makePipe(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// Names in a folder, hidden ones included, links not followed.
inline QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace SkillFolders
