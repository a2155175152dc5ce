#pragma once

#include <QList>
#include <QString>

// The commands as --help lists them: one synopsis and one line of explanation each.
namespace CliUsage {

struct Entry
{
    QString command; // "config create"
    QString synopsis; // what follows "quillstem " on the usage line
    QString summary;
};

const QList<Entry> &entries();
// "usage: quillstem <synopsis>" of one command; the general line when the command is unknown.
QString usageLine(const QString &command);
// Whether `topic` names a command or a group of them ("config").
bool isTopic(const QString &topic);
// Every command, the global options, the milestones and the exit statuses.
QString help();
// The help of one command or group ("config"); the whole help when it names none.
QString helpFor(const QString &topic);

} // namespace CliUsage
