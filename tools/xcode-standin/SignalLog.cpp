/*
 * Keeps one append-only descriptor in a file-scope variable, so that signal handlers can log a
 * line with a single write(2); -1 means no log is open.
 */
#include "SignalLog.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

int s_descriptor = -1;

} // namespace

namespace SignalLog {

void open(const QString &path)
{
    s_descriptor = ::open(
            QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

bool isOpen()
{
    return s_descriptor >= 0;
}

void write(const char *line, std::size_t length)
{
    if (s_descriptor >= 0)
        (void)!::write(s_descriptor, line, length);
}

} // namespace SignalLog
