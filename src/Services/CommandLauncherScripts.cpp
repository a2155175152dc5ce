/*
 * Builds the three launcher texts from one shared twelve-line template and decides whether an item
 * on disk is one of them. Each text is built once, on first call, and returned by reference, so
 * match always compares against the same strings. inspect reads the file through readText, then
 * checks the run bit and applies match. storedLinkTarget reads a symbolic link's own stored text,
 * apart from that path.
 */
#include "CommandLauncherScripts.h"

#include "Services/FileTree.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <cerrno>
#include <climits>

#include <unistd.h>

namespace {

// The lines every version shares; lines 2 and 5 (index 1 and 4) say which version it is.
QString launcherText(const QString &versionLine, const QString &lookupLine)
{
    // The launcher uses QUILLSTEM_APP_PATH first and runs the lookup line only when it is empty.
    // If no executable helper is found, it prints to standard error and exits with status 69;
    // otherwise exec replaces the shell with the helper and passes every argument on.
    QStringList lines{
            QStringLiteral(R"(#!/bin/zsh)"),
            versionLine,
            QStringLiteral(R"(app_path="${QUILLSTEM_APP_PATH:-}")"),
            QStringLiteral(R"(if [[ -z "$app_path" ]]; then)"),
            lookupLine,
            QStringLiteral(R"(fi)"),
            QStringLiteral(R"(helper="$app_path/Contents/Helpers/quillstem")"),
            QStringLiteral(R"(if [[ -z "$app_path" || ! -x "$helper" ]]; then)"),
            QStringLiteral(
                    R"(    echo "quillstem: Unable to locate the current Quillstem.app command helper." >&2)"),
            QStringLiteral(R"(    exit 69)"),
            QStringLiteral(R"(fi)"),
            QStringLiteral(R"(exec "$helper" "$@")"),
    };
    // Joined without a final line feed, so a copy that gained a trailing newline fails match's
    // exact comparison.
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString CommandLauncherScripts::installationPath()
{
    return QStringLiteral("/usr/local/bin/quillstem");
}

const QString &CommandLauncherScripts::launcherScript()
{
    // Version 3 asks for a running copy of the application first and falls back to the registered
    // one. osascript's errors are silenced, so a failure leaves the path empty, which the shared
    // lines then report.
    static const QString text = launcherText(
            QStringLiteral(R"(# Quillstem managed command launcher v3)"),
            QStringLiteral(
                    R"(    app_path=$(/usr/bin/osascript -l JavaScript -e 'ObjC.import("AppKit"); )"
                    R"(const bundleID = "com.dovemill.Quillstem"; )"
                    R"(const running = $.NSRunningApplication.runningApplicationsWithBundleIdentifier(bundleID); )"
                    R"(let url = running.count > 0 ? running.objectAtIndex(0).bundleURL : null; )"
                    R"(if (!url) { url = $.NSWorkspace.sharedWorkspace.URLForApplicationWithBundleIdentifier(bundleID); } )"
                    R"(url ? ObjC.unwrap(url.path) : "";' 2>/dev/null))"));
    return text;
}

const QString &CommandLauncherScripts::previousLauncherScript()
{
    static const QString text = launcherText(
            QStringLiteral(R"(# Quillstem managed command launcher v2)"),
            QStringLiteral(
                    R"(    app_path=$(/usr/bin/osascript -l JavaScript -e 'ObjC.import("AppKit"); )"
                    R"(const url = $.NSWorkspace.sharedWorkspace.URLForApplicationWithBundleIdentifier("com.dovemill.Quillstem"); )"
                    R"(url ? ObjC.unwrap(url.path) : "";' 2>/dev/null))"));
    return text;
}

const QString &CommandLauncherScripts::legacyLauncherScript()
{
    static const QString text = launcherText(
            QStringLiteral(R"(# Quillstem managed command launcher v1)"),
            QStringLiteral(
                    R"(    app_path=$(/usr/bin/osascript -l JavaScript -e 'ObjC.import("AppKit"); )"
                    R"(const url = $.NSWorkspace.sharedWorkspace.URLForApplicationWithBundleIdentifier("com.dovemill.Quillstem"); )"
                    R"(if (url) { console.log(ObjC.unwrap(url.path)); }' 2>/dev/null))"));
    return text;
}

CommandLauncherScripts::Match CommandLauncherScripts::match(const QString &text, bool isExecutable)
{
    // Without the run bit even the exact text is not a launcher: typing "quillstem" would fail.
    if (!isExecutable)
        return Match::none;
    if (text == launcherScript())
        return Match::current;
    // Both older texts count as outdated rather than none, so an installed version 2 or 1 launcher
    // is still recognised.
    if (text == previousLauncherScript() || text == legacyLauncherScript())
        return Match::outdated;
    return Match::none;
}

CommandLauncherScripts::Match CommandLauncherScripts::inspect(const QString &path)
{
    const std::optional<QString> text = readText(path);
    if (!text)
        return Match::none;
    // readText gives none for a link, so isExecutableFile, which follows links, only ever sees a
    // regular file here.
    return match(*text, isExecutableFile(path));
}

std::optional<QString> CommandLauncherScripts::readText(const QString &path)
{
    // The size says "not a launcher" before a byte is read: a huge file or a device is never
    // read, a pipe never opened.
    const std::optional<QByteArray> bytes
            = FileTree::regularFileContents(path, maximumLauncherByteCount);
    if (!bytes)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    // Bytes that are not valid UTF-8 make the file not a launcher, instead of being decoded with
    // replacement characters.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool CommandLauncherScripts::isExecutableFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

std::optional<QString> CommandLauncherScripts::storedLinkTarget(const QString &path)
{
    // Qt resolves links when asked for their target; the launcher checks compare the text the
    // link itself holds.
    const QByteArray native = QFile::encodeName(path);
    QByteArray buffer(PATH_MAX, Qt::Uninitialized);
    for (;;) {
        // readlink writes no terminating zero and silently cuts the text at the buffer size. A
        // result that fills the buffer may have been cut, so the buffer is doubled and the call
        // repeated; an error, such as the item not being a link, gives none.
        const ssize_t length = ::readlink(native.constData(), buffer.data(), size_t(buffer.size()));
        if (length < 0)
            return std::nullopt;
        if (length < buffer.size())
            return QFile::decodeName(buffer.first(length));
        buffer.resize(buffer.size() * 2);
    }
}
