#pragma once

#include <QString>
#include <QStringList>

// Why one install or removal of a skill folder did not happen.
struct AgentSkillInstallerError
{
    enum class Kind {
        invalidDestination, // not the destination this installer was made for
        invalidBundledSkill, // the application's own copy (or its staged copy) is incomplete
        destinationExists, // something Quillstem may not replace is in the way
        unmanagedDestination, // uninstall refused: not a folder Quillstem recognizes
        userFilesPresent, // a managed folder holds items Quillstem did not put there;
                          // carries them, and nothing changes until the user confirms
        fileSystem, // the system refused a step; carries its own description
        inaccessibleContents, // part of the folder cannot be read or changed; carries the
                              // system's description of the first such item; nothing changed
    };

    Kind kind = Kind::fileSystem;
    QStringList userFiles; // userFilesPresent: relative paths, sorted
    QString detail; // fileSystem, inaccessibleContents: the system's description

    static AgentSkillInstallerError invalidDestination()
    {
        return {Kind::invalidDestination, {}, {}};
    }
    static AgentSkillInstallerError invalidBundledSkill()
    {
        return {Kind::invalidBundledSkill, {}, {}};
    }
    static AgentSkillInstallerError destinationExists()
    {
        return {Kind::destinationExists, {}, {}};
    }
    static AgentSkillInstallerError unmanagedDestination()
    {
        return {Kind::unmanagedDestination, {}, {}};
    }
    static AgentSkillInstallerError userFilesPresent(QStringList files)
    {
        return {Kind::userFilesPresent, std::move(files), {}};
    }
    static AgentSkillInstallerError fileSystem(QString description)
    {
        return {Kind::fileSystem, {}, std::move(description)};
    }
    static AgentSkillInstallerError inaccessibleContents(QString description)
    {
        return {Kind::inaccessibleContents, {}, std::move(description)};
    }

    QString description() const;
    bool operator==(const AgentSkillInstallerError &) const = default;
};
