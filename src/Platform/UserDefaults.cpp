#include "UserDefaults.h"

#include <QStandardPaths>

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

} // namespace

UserDefaults::UserDefaults(QObject *parent)
    : UserDefaults(standardFilePath(), parent)
{}

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_settings(filePath, QSettings::IniFormat)
{}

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
    Q_EMIT valueChanged(key);
}

void UserDefaults::remove(const QString &key)
{
    if (!m_settings.contains(key))
        return;
    m_settings.remove(key);
    m_settings.sync();
    Q_EMIT valueChanged(key);
}

QMetaObject::Connection UserDefaults::observe(const QString &key, const QObject *context,
                                              std::function<void()> callback)
{
    return connect(this, &UserDefaults::valueChanged, context,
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
