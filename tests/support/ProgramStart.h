#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

// Why a program a test starts (the tool, the application, a copy of either) did not start, told
// the same way by every test: the start error, then what the file is to whoever runs the test.
// "Permission denied" alone tells a tool made unrunnable for this user neither from one whose
// folder this user cannot enter nor from one never built.
namespace ProgramStart {

// "/b/quillstem: mode 0111, owner 0:0 (this test runs as 1001:1001)", or why it cannot be seen.
inline QString describeFile(const QString &path)
{
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    return QStringLiteral("%1: mode %2, owner %3:%4 (this test runs as %5:%6)")
            .arg(path)
            .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'))
            .arg(status.st_uid)
            .arg(status.st_gid)
            .arg(::geteuid())
            .arg(::getegid());
}

// The start error of `program`, and its file.
inline QString failure(const QString &program, const QString &error)
{
    return error + QStringLiteral("; ") + describeFile(program);
}

// Why a process that was asked to start did not.
inline QString failure(const QProcess &process)
{
    return failure(process.program(), process.errorString());
}

// Whether nothing is at `path` (a folder on the way that this user cannot enter is something).
inline bool isMissing(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) != 0
            && (errno == ENOENT || errno == ENOTDIR);
}

// What keeps this user from running `program`, empty when nothing does.
inline QString whyNotRunnable(const QString &program)
{
    if (::access(QFile::encodeName(program).constData(), X_OK) == 0)
        return {};
    return failure(program, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace ProgramStart
