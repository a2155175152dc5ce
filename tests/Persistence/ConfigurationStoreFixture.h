#pragma once

#include "Services/ConfigurationStore.h"
#include "support/ConfigurationFixtures.h"
#include "support/OperationFixtures.h"

#include <QJsonDocument>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A configuration store over a fresh temporary application folder, with a clock the test sets
// and a writer that counts its calls and fails while told to.
class ConfigurationStoreFixture : public QObject
{
protected:
    void resetFixture()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_now = QDateTime(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
        m_writes = 0;
        m_failWrites = false;
    }

    AppPaths paths() const { return AppPaths(m_dir->path()); }
    QString filePath() const { return paths().configurationsFile(); }
    QJsonObject fileObject() const
    {
        return QJsonDocument::fromJson(OperationFixtures::readFile(filePath())).object();
    }
    ConfigurationStore::DataWriter writer()
    {
        return [this](const QByteArray &data,
                      const QString &path) -> std::expected<void, PrivateFiles::WriteError> {
            ++m_writes;
            if (m_failWrites)
                return std::unexpected(
                        PrivateFiles::WriteError{path, QStringLiteral("the disk is full")});
            return PrivateFiles::writeFile(path, data);
        };
    }
    ConfigurationStore::Clock clock() const
    {
        return [this] {
            return m_now;
        };
    }
    std::unique_ptr<ConfigurationStore> makeStore()
    {
        return std::make_unique<ConfigurationStore>(paths(), nullptr, writer(), clock());
    }
    void writeConfigurationsFile(const QByteArray &data)
    {
        QVERIFY(OperationFixtures::writeFile(filePath(), data));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QDateTime m_now;
    int m_writes = 0;
    bool m_failWrites = false;
};
