#pragma once

#include <QString>

// What is at the launcher path, as the command-line tool card shows it.
struct CommandLineToolInstallationState
{
    enum class Kind {
        conflict, // not a managed launcher; path says what is in the way
        unavailable, // the application's own command-line tool is missing or not executable
        notInstalled, // nothing at all (a dangling link counts as something)
        installed, // the current launcher, executable
        updateAvailable, // an older launcher, executable, or a link to the application's tool
    };

    Kind kind = Kind::notInstalled;
    // conflict only: the stored destination of a link to something else, otherwise the
    // launcher path as users see it (never the test root's)
    QString path;

    static CommandLineToolInstallationState conflict(QString path)
    {
        return {Kind::conflict, std::move(path)};
    }
    static CommandLineToolInstallationState unavailable() { return {Kind::unavailable, {}}; }
    static CommandLineToolInstallationState notInstalled() { return {Kind::notInstalled, {}}; }
    static CommandLineToolInstallationState installed() { return {Kind::installed, {}}; }
    static CommandLineToolInstallationState updateAvailable()
    {
        return {Kind::updateAvailable, {}};
    }

    bool operator==(const CommandLineToolInstallationState &) const = default;
};
