#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <functional>

// The user's settings: one INI file ("~/.config/Quillstem/Quillstem.conf") that every reader and
// writer in the process goes through, so that a write by one part (a settings row, a command)
// reaches every other part at once through valueChanged. A change another process makes to the
// file (the user's "defaults write", a second copy of the app) is read back when the file system
// reports it and announced the same way, key by key.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    // The standard file under the user's configuration folder.
    explicit UserDefaults(QObject *parent = nullptr);
    // Another file; tests hand in a temporary one.
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    ~UserDefaults() override;

    static QString standardFilePath();

    QString filePath() const;

    bool contains(const QString &key) const;
    // An invalid QVariant when the key is absent. Values read back from the file are texts.
    QVariant value(const QString &key) const;
    // The Boolean reading of a stored value: true, or a text "true"/"yes" in any case, or a
    // non-zero number (also as text). An absent key gives the caller's default, never false.
    bool boolValue(const QString &key, bool defaultValue) const;
    // Null when the key is absent.
    QString stringValue(const QString &key) const;

    // Writes through to the file at once. Writing a value equal to the stored one writes
    // nothing and tells nobody.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // Calls back on every change of one key, for as long as the context lives. Call the
    // callback once yourself first to get "the current value, then every change".
    QMetaObject::Connection observe(const QString &key,
                                    const QObject *context,
                                    std::function<void()> callback);

    // Reads the Boolean rule above from any stored value.
    static bool booleanReading(const QVariant &value);

Q_SIGNALS:
    // After the new value is in the file, or read from it; carries the key that changed.
    void valueChanged(const QString &key);

private:
    void reloadFromFile();
    void watchFile();
    QHash<QString, QVariant> storedValues() const;

    QSettings m_settings;
    // What valueChanged last announced, to tell another process's changes from our own.
    QHash<QString, QVariant> m_announced;
    QFileSystemWatcher m_watcher;
};
