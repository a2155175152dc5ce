#include "UserDefaults.h"

#include "Platform/OwnFiles.h"
#include "Platform/SystemLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {

// INI files hold texts: a Boolean written as true reads back as "true". Equal texts are the same
// stored value, whichever type the caller used.
bool sameStoredValue(const QVariant &stored, const QVariant &value)
{
    if (stored == value)
        return true;
    if (stored.canConvert<QString>() && value.canConvert<QString>()
        && stored.typeId() != QMetaType::QStringList && value.typeId() != QMetaType::QStringList)
        return stored.toString() == value.toString();
    return false;
}

// A settings file beyond this is not ours: a few dozen short values stay far below it.
constexpr qint64 maximumSettingsFileSize = 4 * 1024 * 1024;

// Answers the path, having moved aside what stands there unless it is a regular file of at most
// the bound.
QString keepingAsideUnlessReadable(const QString &filePath)
{
    // QSettings reads whatever it is given, to its end and blocking: a pipe in the file's place
    // would stall start-up, a link to a device would fill the memory. Such a file starts the
    // settings afresh and is kept, moved aside, for the user.
    const auto checked = OwnFiles::check(filePath, maximumSettingsFileSize);
    if (checked || checked.error().kind == OwnFiles::ReadError::Kind::missing
        || checked.error().kind == OwnFiles::ReadError::Kind::unreadable)
        return filePath;
    const auto kept = OwnFiles::moveAside(filePath, QDateTime::currentDateTimeUtc());
    SystemLog::write(
            kept ? QStringLiteral("Quillstem kept its unreadable settings file aside as %1: %2")
                            .arg(*kept, checked.error().description())
                 : QStringLiteral("Quillstem could not keep its unreadable settings file "
                                  "aside (%1): %2")
                            .arg(kept.error(), checked.error().description()));
    return filePath;
}

} // namespace

UserDefaults::UserDefaults(QObject *parent)
    : UserDefaults(standardFilePath(), parent)
{ }

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_settings(keepingAsideUnlessReadable(filePath), QSettings::IniFormat)
{
    m_announced = storedValues();
    // The folder as well as the file: a writer that replaces the file by renaming a new one over
    // it ends the watch on the old file, and the folder reports the new one.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &UserDefaults::reloadFromFile);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &UserDefaults::reloadFromFile);
    watchFile();
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::standardFilePath()
{
    // Where QSettings keeps organisation "Quillstem", application "Quillstem" in its native Unix
    // form; named here so that the INI format cannot move it to a ".ini" file.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Quillstem/Quillstem.conf");
}

QString UserDefaults::filePath() const
{
    return m_settings.fileName();
}

bool UserDefaults::contains(const QString &key) const
{
    return m_settings.contains(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    return m_settings.value(key);
}

bool UserDefaults::boolValue(const QString &key, bool defaultValue) const
{
    const QVariant stored = m_settings.value(key);
    if (!stored.isValid())
        return defaultValue;
    return booleanReading(stored);
}

QString UserDefaults::stringValue(const QString &key) const
{
    const QVariant stored = m_settings.value(key);
    if (!stored.isValid())
        return {};
    return stored.toString();
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    if (m_settings.contains(key) && sameStoredValue(m_settings.value(key), value))
        return;
    m_settings.setValue(key, value);
    m_settings.sync();
    m_announced.insert(key, m_settings.value(key));
    watchFile();
    Q_EMIT valueChanged(key);
}

void UserDefaults::remove(const QString &key)
{
    if (!m_settings.contains(key))
        return;
    m_settings.remove(key);
    m_settings.sync();
    m_announced.remove(key);
    watchFile();
    Q_EMIT valueChanged(key);
}

void UserDefaults::reloadFromFile()
{
    // Reads the file again only when its size or time changed; our own writes come back equal.
    keepingAsideUnlessReadable(m_settings.fileName());
    m_settings.sync();
    const QHash<QString, QVariant> current = storedValues();
    QStringList changed;
    for (auto it = current.cbegin(); it != current.cend(); ++it) {
        const auto announced = m_announced.constFind(it.key());
        if (announced == m_announced.cend() || !sameStoredValue(*announced, it.value()))
            changed.append(it.key());
    }
    for (auto it = m_announced.cbegin(); it != m_announced.cend(); ++it) {
        if (!current.contains(it.key()))
            changed.append(it.key());
    }
    m_announced = current;
    watchFile();
    std::sort(changed.begin(), changed.end());
    for (const QString &key : std::as_const(changed))
        Q_EMIT valueChanged(key);
}

void UserDefaults::watchFile()
{
    const QString file = m_settings.fileName();
    const QString folder = QFileInfo(file).absolutePath();
    if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
    if (!m_watcher.files().contains(file) && QFileInfo::exists(file))
        m_watcher.addPath(file);
}

QHash<QString, QVariant> UserDefaults::storedValues() const
{
    QHash<QString, QVariant> values;
    for (const QString &key : m_settings.allKeys())
        values.insert(key, m_settings.value(key));
    return values;
}

QMetaObject::Connection UserDefaults::observe(const QString &key,
                                              const QObject *context,
                                              std::function<void()> callback)
{
    return connect(this,
                   &UserDefaults::valueChanged,
                   context,
                   [key, callback = std::move(callback)](const QString &changed) {
                       if (changed == key)
                           callback();
                   });
}

bool UserDefaults::booleanReading(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        bool isNumber = false;
        const double number = text.toDouble(&isNumber);
        return isNumber && number != 0.0;
    }
    default:
        return false;
    }
}
