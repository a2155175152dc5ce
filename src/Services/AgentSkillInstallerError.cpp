/*
 * Turns an installer error into the sentence the user reads. Each kind has fixed wording, except
 * the two file-system kinds, which show the system's own detail. The user-files kind lists the
 * found paths, shortened to a few names.
 */
#include "AgentSkillInstallerError.h"

namespace {

// Enough names to recognize the folder; a long list would only push the question off screen.
constexpr qsizetype listedFileLimit = 5;

// Joins the names with commas and cuts a long list short. Seven files a…g give "a, b, c, d, e and
// 2 more".
QString fileList(const QStringList &files)
{
    // Up to five names are listed whole, and an empty list gives an empty string.
    if (files.size() <= listedFileLimit)
        return files.join(QStringLiteral(", "));
    return QStringLiteral("%1 and %2 more")
            .arg(files.first(listedFileLimit).join(QStringLiteral(", ")))
            .arg(files.size() - listedFileLimit);
}

} // namespace

QString AgentSkillInstallerError::description() const
{
    switch (kind) {
    case Kind::invalidDestination:
        return QStringLiteral(
                "Quillstem only installs its agent skill at the destination selected in Settings.");
    case Kind::invalidBundledSkill:
        return QStringLiteral("This Quillstem build does not contain a valid bundled agent skill.");
    case Kind::destinationExists:
        return QStringLiteral("Another agent skill already exists at the installation path.");
    case Kind::unmanagedDestination:
        return QStringLiteral("Quillstem will not uninstall an agent skill it does not recognize.");
    case Kind::userFilesPresent:
        return QStringLiteral("The agent skill folder holds files Quillstem did not install (%1). "
                              "Confirm to delete them with the folder.")
                .arg(fileList(userFiles));
    case Kind::fileSystem:
        return detail;
    case Kind::inaccessibleContents:
        return QStringLiteral("Quillstem changed nothing because part of the agent skill folder "
                              "cannot be read or changed. ")
                + detail;
    }
    // Reached only when `kind` holds a value outside the enumerators. It then falls back to the
    // stored detail.
    return detail;
}
