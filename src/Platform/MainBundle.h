#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

// The application's own bundle: Quillstem.app/Contents/MacOS/quillstem with Contents/Resources
// beside it. The Info values are compiled in from the project's version. Everything is
// injectable so that tests can hand in a bundle of their own.
class MainBundle
{
public:
    // Derived from the running executable's location; the Info values from the build.
    static MainBundle current();
    MainBundle(QString bundlePath, QString resourcePath, QVariantMap infoDictionary);

    static QVariantMap builtInInfoDictionary();

    QString bundlePath() const { return m_bundlePath; }
    QString resourcePath() const { return m_resourcePath; }
    QVariantMap infoDictionary() const { return m_info; }
    // The value of an Info key, or an invalid QVariant when absent.
    QVariant infoValue(const QString &key) const { return m_info.value(key); }

    bool operator==(const MainBundle &) const = default;

private:
    QString m_bundlePath;
    QString m_resourcePath;
    QVariantMap m_info;
};
