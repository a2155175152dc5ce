/*
 * Finds the program that opens the running desktop's notification settings, and starts it
 * detached. command() walks the colon-separated names of XDG_CURRENT_DESKTOP in order and matches
 * each, ignoring case, against a fixed table. It takes the first of that desktop's commands whose
 * program the lookup finds, with the program swapped for the path found. The lookup is a
 * parameter, so it can be replaced.
 */
#include "DesktopNotificationSettings.h"

#include <QProcess>
#include <QStandardPaths>

namespace {

struct KnownDesktop
{
    QLatin1StringView name;
    // Tried in order: a desktop's program has changed its name between releases.
    QList<QStringList> commands;
};

QList<KnownDesktop> knownDesktops()
{
    return {
            {QLatin1StringView("GNOME"),
             {{QStringLiteral("gnome-control-center"), QStringLiteral("notifications")}}},
            {QLatin1StringView("Unity"),
             {{QStringLiteral("gnome-control-center"), QStringLiteral("notifications")}}},
            {QLatin1StringView("KDE"),
             {{QStringLiteral("systemsettings"), QStringLiteral("kcm_notifications")},
              {QStringLiteral("systemsettings5"), QStringLiteral("kcm_notifications")}}},
            {QLatin1StringView("XFCE"), {{QStringLiteral("xfce4-notifyd-config")}}},
            {QLatin1StringView("X-Cinnamon"),
             {{QStringLiteral("cinnamon-settings"), QStringLiteral("notifications")}}},
            {QLatin1StringView("MATE"), {{QStringLiteral("mate-notification-properties")}}},
    };
}

} // namespace

namespace DesktopNotificationSettings {

std::optional<QStringList> command(const QString &currentDesktop,
                                   const ExecutableLookup &findExecutable)
{
    const QList<KnownDesktop> known = knownDesktops();
    // Example: "ubuntu:GNOME": "ubuntu" matches no entry, and "GNOME" gives the control centre's
    // notifications page.
    for (const QString &name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        for (const KnownDesktop &desktop : known) {
            if (name.compare(desktop.name, Qt::CaseInsensitive) != 0)
                continue;
            for (QStringList candidate : desktop.commands) {
                const QString program = findExecutable(candidate.first());
                if (program.isEmpty())
                    continue;
                candidate.first() = program;
                return candidate;
            }
            // The first desktop that matches decides: when none of its programs is found, later
            // names are not tried.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<QStringList> command()
{
    return command(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                   [](const QString &name) { return QStandardPaths::findExecutable(name); });
}

bool open()
{
    const std::optional<QStringList> found = command();
    if (!found)
        return false;
    // False both when no command was found and when the start failed.
    return QProcess::startDetached(found->first(), found->mid(1));
}

} // namespace DesktopNotificationSettings
