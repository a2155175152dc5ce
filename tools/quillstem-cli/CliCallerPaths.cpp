#include "CliCallerPaths.h"

#include "Models/ControlCharacters.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace CliCallerPaths {

namespace {

// The working folder as the kernel resolves relative paths against it, or why it has none.
std::expected<QByteArray, int> workingFolder()
{
    // However long: the folder may lie deeper than PATH_MAX.
    char *folder = ::getcwd(nullptr, 0);
    if (folder == nullptr)
        return std::unexpected(errno);
    QByteArray bytes(folder);
    std::free(folder);
    return bytes;
}

bool isRelative(const QByteArray &value)
{
    // The kernel's rule, not QDir's: a value beginning with ':' (a Qt resource path to QDir) is
    // relative to the working folder for every open and bind.
    return !value.isEmpty() && !value.startsWith('/');
}

} // namespace

const QList<QByteArray> &variables()
{
    // HOME too: Qt takes the XDG folders that are not given, the data folder among them, under
    // it.
    static const QList<QByteArray> names{"QUILLSTEM_SOCKET_PATH",
                                         "QUILLSTEM_SYSTEM_ROOT",
                                         "HOME",
                                         "XDG_DATA_HOME",
                                         "XDG_CONFIG_HOME",
                                         "XDG_CACHE_HOME",
                                         "XDG_STATE_HOME",
                                         "XDG_RUNTIME_DIR"};
    return names;
}

std::expected<void, QString> makeAbsolute()
{
    QList<std::pair<QByteArray, QByteArray>> relative;
    for (const QByteArray &name : variables()) {
        if (QByteArray value = qgetenv(name.constData()); isRelative(value))
            relative.append({name, std::move(value)});
    }
    if (relative.isEmpty())
        return {};
    const auto folder = workingFolder();
    if (!folder) {
        const auto &[name, value] = relative.constFirst();
        return std::unexpected(
                QStringLiteral("%1 is the relative path \"%2\", and the current folder cannot be "
                               "found (%3), so it names nothing. Run quillstem from a folder "
                               "that exists, or give %1 as an absolute path.")
                        .arg(QString::fromLatin1(name),
                             ControlCharacters::escaped(QFile::decodeName(value)),
                             QString::fromLocal8Bit(std::strerror(folder.error()))));
    }
    // Joined, not cleaned: "data/../x" goes through "data" as the kernel would, link or not.
    const QByteArray prefix = folder->endsWith('/') ? *folder : *folder + '/';
    for (const auto &[name, value] : std::as_const(relative))
        qputenv(name.constData(), prefix + value);
    return {};
}

} // namespace CliCallerPaths
