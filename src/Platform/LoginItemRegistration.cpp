#include "LoginItemRegistration.h"

#include "Platform/OwnFiles.h"
#include "Platform/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QStringList>

namespace {

const QString entryFileName = QStringLiteral("com.dovemill.Quillstem.desktop");

// The entry we write is a few lines; anything far larger is not ours.
constexpr qint64 maximumEntrySize = 64 * 1024;

// Exec takes a quoted argument in which ", `, $ and \ are escaped; the value as a whole is a
// string in which \ is escaped again, and % starts a field code unless doubled. Quoting every
// character that matters keeps a path with spaces or quotes one argument, never a command.
std::expected<QString, LoginItemError> quotedExecArgument(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control)
            return std::unexpected(
                    LoginItemError{LoginItemError::Kind::unsupportedPath,
                                   path,
                                   QStringLiteral("it contains a control character")});
        if (c == u'"' || c == u'`' || c == u'$')
            quoted += QStringLiteral("\\\\") + c;
        else if (c == u'\\')
            quoted += QStringLiteral("\\\\\\\\");
        else if (c == u'%')
            quoted += QStringLiteral("%%");
        else
            quoted += c;
    }
    return u'"' + quoted + u'"';
}

// The keys of the [Desktop Entry] group, as written.
QMap<QString, QString> desktopEntryValues(const QByteArray &data)
{
    QMap<QString, QString> values;
    bool inMainGroup = false;
    for (const QByteArray &rawLine : data.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || line.startsWith(u'#') || equals <= 0)
            continue;
        values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

} // namespace

QString LoginItemError::description() const
{
    switch (kind) {
    case Kind::notFound:
        return QStringLiteral("Quillstem could not find its own program to start at login.");
    case Kind::unsupportedPath:
        return QStringLiteral("Quillstem cannot start at login from %1: %2.").arg(path, reason);
    case Kind::writeFailed:
        return QStringLiteral("The login item could not be saved to %1: %2.").arg(path, reason);
    case Kind::removeFailed:
        return QStringLiteral("The login item at %1 could not be removed: %2.").arg(path, reason);
    }
    return {};
}

LoginItemRegistration LoginItemRegistration::standard()
{
    return LoginItemRegistration(
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
            QCoreApplication::applicationFilePath());
}

LoginItemRegistration::LoginItemRegistration(QString configFolder, QString executablePath)
    : m_configFolder(std::move(configFolder))
    , m_executablePath(std::move(executablePath))
{ }

QString LoginItemRegistration::entryPath() const
{
    return m_configFolder + QStringLiteral("/autostart/") + entryFileName;
}

QUrl LoginItemRegistration::settingsURL() const
{
    return QUrl::fromLocalFile(m_configFolder + QStringLiteral("/autostart"));
}

std::expected<QString, LoginItemError> LoginItemRegistration::execLine() const
{
    const QFileInfo executable(m_executablePath);
    if (m_executablePath.isEmpty() || !executable.isFile() || !executable.isExecutable())
        return std::unexpected(
                LoginItemError{LoginItemError::Kind::notFound, m_executablePath, {}});
    return quotedExecArgument(executable.absoluteFilePath());
}

int LoginItemRegistration::rawStatus() const
{
    const auto exec = execLine();
    if (!exec)
        return static_cast<int>(Status::notFound);
    // Read while the settings are built at start: whatever stands there (a pipe, a link to a
    // device) must neither stall that nor be read without end. Anything but a small regular file
    // is no entry of ours, and the next registration writes one in its place.
    const auto data = OwnFiles::read(entryPath(), maximumEntrySize);
    if (!data)
        return static_cast<int>(Status::notRegistered);
    const QMap<QString, QString> values = desktopEntryValues(*data);
    // A hidden entry counts as deleted; one that starts another copy is not ours any more and
    // is written anew by the next registration.
    if (values.value(QStringLiteral("Hidden")) == QLatin1String("true")
        || values.value(QStringLiteral("Exec")) != *exec)
        return static_cast<int>(Status::notRegistered);
    // Registered, but switched off in the desktop's startup settings: the user turns it on there.
    if (values.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return static_cast<int>(Status::requiresApproval);
    return static_cast<int>(Status::enabled);
}

std::expected<void, LoginItemError> LoginItemRegistration::registerItem() const
{
    const auto exec = execLine();
    if (!exec)
        return std::unexpected(exec.error());
    QStringList entry{
            QStringLiteral("[Desktop Entry]"),
            QStringLiteral("Type=Application"),
            QStringLiteral("Name=Quillstem"),
            QStringLiteral("Exec=") + *exec,
            QStringLiteral("Terminal=false"),
            QStringLiteral("X-GNOME-Autostart-enabled=true"),
    };
    // Our icon travels in the bundle beside the executable: Contents/Resources.
    const QString icon = QFileInfo(m_executablePath)
                                 .absoluteDir()
                                 .filePath(QStringLiteral("../Resources/Quillstem.svg"));
    if (QFileInfo(icon).isFile())
        entry.append(QStringLiteral("Icon=") + QFileInfo(icon).canonicalFilePath());
    const auto written = PrivateFiles::writeFile(entryPath(), (entry.join(u'\n') + u'\n').toUtf8());
    if (!written)
        return std::unexpected(LoginItemError{
                LoginItemError::Kind::writeFailed, written.error().path, written.error().reason});
    return {};
}

std::expected<void, LoginItemError> LoginItemRegistration::unregisterItem() const
{
    QFile file(entryPath());
    if (!file.exists() && !QFileInfo(entryPath()).isSymLink())
        return {};
    if (!file.remove())
        return std::unexpected(LoginItemError{
                LoginItemError::Kind::removeFailed, entryPath(), file.errorString()});
    return {};
}
