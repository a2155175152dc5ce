#pragma once

#include <QString>

#include <optional>

// The managed command launcher at "/usr/local/bin/quillstem": its three texts and the one rule
// by which Quillstem recognises an installed launcher. The settings model, the installer and the
// self-check all read them from here, so what one calls a launcher the others do too.
class CommandLauncherScripts
{
public:
    // What a file at the launcher path is.
    enum class Match {
        current, // the version 3 text exactly, and executable
        outdated, // the version 2 or version 1 text exactly, and executable
        none, // anything else, a launcher text without the run bit included
    };

    // The only place the launcher is ever installed, as users see it. File access goes through
    // SystemPaths, which may move it under a test root; texts shown to users keep this path.
    static QString installationPath();

    // Version 3: finds the running application first, then the registered one. The only text
    // ever installed. Twelve lines, no line feed after the last.
    static const QString &launcherScript();
    // Version 2: asks only for the registered application and returns its path as the result.
    static const QString &previousLauncherScript();
    // Version 1: asks only for the registered application and prints its path.
    static const QString &legacyLauncherScript();

    // The recognition rule on a file's whole text and its run permission.
    static Match match(const QString &text, bool isExecutable);
    // Every launcher text is shorter: a larger file is none without being read.
    static constexpr qint64 maximumLauncherByteCount = 1024;

    // The rule applied to the item at a path. Anything readText() does not read (a link, a
    // folder, a pipe, a device, a large file, nothing, bad bytes) is none.
    static Match inspect(const QString &path);

    // The whole text of a regular file (a link is not followed) of at most
    // maximumLauncherByteCount bytes; none for anything else, an unreadable file, or bytes that
    // are not UTF-8.
    static std::optional<QString> readText(const QString &path);
    // A file (after links) the current user may execute.
    static bool isExecutableFile(const QString &path);
    // The destination stored in a symbolic link, as written and not resolved; none when the
    // item is not a link. A dangling link has one too.
    static std::optional<QString> storedLinkTarget(const QString &path);
};
