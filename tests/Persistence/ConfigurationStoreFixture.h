#pragma once

#include "Services/ConfigurationStore.h"
#include "support/ConfigurationFixtures.h"
#include "support/OperationFixtures.h"

#include <QJsonDocument>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// A configuration store over a fresh temporary application folder, with a clock the test sets
// and a writer that counts its calls and fails while told to. The store writes on a thread of its
// own: what a test reads of the file or of the writer waits for the last store made first.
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
        m_beforeWrite = nullptr;
    }

    AppPaths paths() const { return AppPaths(m_dir->path()); }
    QString filePath() const { return paths().configurationsFile(); }
    // Waits until the writes the last store made asked for have ended.
    void settle()
    {
        if (m_store)
            m_store->waitForWrites();
    }
    QJsonObject fileObject()
    {
        settle();
        return QJsonDocument::fromJson(OperationFixtures::readFile(filePath())).object();
    }
    int writes()
    {
        settle();
        return m_writes;
    }
    ConfigurationStore::DataWriter writer()
    {
        return [this](const QByteArray &data,
                      const QString &path) -> std::expected<void, PrivateFiles::WriteError> {
            if (m_beforeWrite)
                m_beforeWrite();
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
    std::unique_ptr<ConfigurationStore> makeStore(ConfigurationStore::Loading loading
                                                  = ConfigurationStore::Loading::atOnce)
    {
        auto store = std::make_unique<ConfigurationStore>(
                paths(), nullptr, writer(), clock(), loading);
        m_store = store.get();
        return store;
    }
    void writeConfigurationsFile(const QByteArray &data)
    {
        QVERIFY(OperationFixtures::writeFile(filePath(), data));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QPointer<ConfigurationStore> m_store;
    QDateTime m_now;
    int m_writes = 0;
    bool m_failWrites = false;
    // Runs on the store's writer thread before each write; set while no write is in flight.
    std::function<void()> m_beforeWrite;
};
