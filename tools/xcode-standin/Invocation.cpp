/*
 * Turns argc and argv into an Invocation and writes tool output straight to file descriptors.
 * fromMain takes the tool name from the last component of argv[0] and looks a bare name up through
 * PATH. It then makes the path absolute without resolving links. The Output functions loop over
 * write(2), so that partial writes and interrupted calls still deliver every byte.
 */
#include "Invocation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <unistd.h>

Invocation Invocation::fromMain(int argc, char *argv[])
{
    Invocation invocation;
    QString program = argc > 0 ? QString::fromLocal8Bit(argv[0]) : QString();
    invocation.name = QFileInfo(program).fileName();
    // A bare name such as "xcrun" came through PATH, so it is looked up there; if the lookup finds
    // nothing, the name is taken relative to the current folder.
    if (!program.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(program);
        program = found.isEmpty() ? program : found;
    }
    // The link's own location matters, not what it points to: keep links unresolved.
    invocation.invokedPath = QDir::cleanPath(QDir::current().absoluteFilePath(program));
    for (int i = 1; i < argc; ++i)
        invocation.arguments << QString::fromLocal8Bit(argv[i]);
    return invocation;
}

QString Invocation::commandLine() const
{
    QStringList parts{invokedPath};
    parts += arguments;
    return parts.join(QLatin1Char(' '));
}

namespace Output {

namespace {

void writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return; // nobody reads any more
        }
        // write may take only part of the buffer, so the loop moves past what it took: 10 of 25
        // bytes leave 15 for the next pass.
        data += written;
        left -= written;
    }
}

} // namespace

void standardOutput(const QByteArray &bytes)
{
    writeAll(STDOUT_FILENO, bytes);
}

void standardError(const QByteArray &bytes)
{
    writeAll(STDERR_FILENO, bytes);
}

int error(const QString &tool, const QString &message, int status)
{
    standardError(QStringLiteral("%1: error: %2\n").arg(tool, message).toUtf8());
    return status;
}

} // namespace Output
