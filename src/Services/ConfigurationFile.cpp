#include "ConfigurationFile.h"

#include "Models/JsonReading.h"
#include "Platform/SystemLog.h"

#include <QFileInfo>
#include <QPointer>

#include <climits>

namespace {

// A file beyond this is not ours: thousands of configurations stay far below it.
constexpr qint64 maximumFileSize = 16 * 1024 * 1024;

// An object that names neither our configurations nor our version is some other file.
bool hasStoreShape(const QJsonObject &object)
{
    return object.contains(QStringLiteral("configurations"))
            || object.contains(QStringLiteral("version"));
}

int storedVersion(const QJsonObject &object)
{
    const QJsonValue version = object.value(QStringLiteral("version"));
    return version.isDouble() ? version.toInt(INT_MAX) : 1;
}

void reportNewerVersion(int version)
{
    // Newer builds may keep what this one cannot read: the file is kept aside whole, never
    // rewritten in our older form.
    SystemLog::write(
            QStringLiteral("Quillstem could not use its configurations file: it was written "
                           "by a newer Quillstem (version %1; this one writes version %2). "
                           "It starts without configurations and keeps the file aside "
                           "before it saves any.")
                    .arg(version)
                    .arg(ConfigurationStoreSnapshot::currentVersion));
}

} // namespace

ConfigurationFile::ConfigurationFile(QString path,
                                     DataWriter dataWriter,
                                     Clock clock,
                                     QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_clock(std::move(clock))
    , m_writer(
              m_path,
              [self = QPointer(this)](const Ended &ended) {
                  QMetaObject::invokeMethod(
                          self,
                          [self, ended] {
                              if (self)
                                  self->writeEnded(ended);
                          },
                          Qt::QueuedConnection);
              },
              [dataWriter = std::move(dataWriter)](
                      const QString &path, const QByteArray &data) -> CoalescingFileWriter::Result {
                  if (auto folder = PrivateFiles::ensureFolder(QFileInfo(path).absolutePath());
                      !folder)
                      return folder;
                  return dataWriter ? dataWriter(data, path) : PrivateFiles::writeFile(path, data);
              })
{ }

ConfigurationFile::~ConfigurationFile()
{
    waitForWrites();
    for (auto &[request, promise] : m_waiting) {
        promise.addResult(m_lastWriteError);
        promise.finish();
    }
}

ConfigurationFile::Content ConfigurationFile::decode(const QString &path)
{
    Content content;
    const auto data = OwnFiles::read(path, maximumFileSize);
    if (!data) {
        content.readFailure = data.error().kind;
        return content;
    }
    const auto object = Json::parseObject(*data);
    if (!object || !hasStoreShape(*object))
        return content;
    if (const int version = storedVersion(*object); version > Snapshot::currentVersion) {
        content.newerVersion = version;
        return content;
    }
    if (auto snapshot = Snapshot::fromJson(*object))
        content.snapshot = std::move(*snapshot);
    return content;
}

std::optional<ConfigurationFile::Snapshot> ConfigurationFile::takeIn(Content content)
{
    if (content.readFailure == OwnFiles::ReadError::Kind::missing)
        return std::nullopt;
    if (content.snapshot)
        return std::move(content.snapshot);
    if (content.newerVersion)
        reportNewerVersion(*content.newerVersion);
    // Start empty as if there were no file, but keep it aside before it is first written over.
    m_unreadableFile.remember(m_path);
    // Whatever is not a file at all would stall or refuse every later read and write.
    if (content.readFailure == OwnFiles::ReadError::Kind::notRegular)
        (void)m_unreadableFile.keepAside(m_clock());
    return std::nullopt;
}

void ConfigurationFile::requestWrite(const Snapshot &snapshot)
{
    // The unreadable file is moved aside before anything is written over it; while it cannot be,
    // nothing is written and the state waits in memory.
    if (auto kept = m_unreadableFile.keepAside(m_clock()); !kept) {
        m_heldBack = kept.error();
        if (m_endedWrite == m_requestedWrite)
            settle(m_heldBack);
        return;
    }
    m_heldBack.reset();
    m_requestedWrite = handToWriter(snapshot);
}

quint64 ConfigurationFile::handToWriter(const Snapshot &snapshot)
{
    // The snapshot is shared, not copied: the writer's thread only reads it.
    return m_writer.write([encoder = m_encoder, snapshot] { return encoder->encode(snapshot); });
}

std::expected<void, ConfigurationFile::WriteError> ConfigurationFile::writeAndWait(
        const Snapshot &snapshot)
{
    requestWrite(snapshot);
    waitForWrites();
    if (m_lastWriteError)
        return std::unexpected(*m_lastWriteError);
    return {};
}

std::expected<void, ConfigurationFile::WriteError> ConfigurationFile::writeBeforePublishing(
        const Snapshot &snapshot, const std::function<void()> &written)
{
    waitForWrites();
    if (auto kept = m_unreadableFile.keepAside(m_clock()); !kept)
        return std::unexpected(kept.error());
    m_heldBack.reset();
    m_requestedWrite = handToWriter(snapshot);
    m_writer.waitUntilIdle();
    const Ended ended = m_writer.lastEnded();
    if (!ended.result) {
        m_endedWrite = ended.request;
        return std::unexpected(ended.result.error());
    }
    written();
    writeEnded(ended);
    return {};
}

void ConfigurationFile::waitForWrites()
{
    if (m_endedWrite == m_requestedWrite)
        return;
    m_writer.waitUntilIdle();
    // Taken in now: the call that would bring it to the main thread has not come yet.
    writeEnded(m_writer.lastEnded());
}

void ConfigurationFile::writeEnded(const Ended &ended)
{
    // Told twice at most (here after a wait, and by the call from the writer's thread), and an
    // older end never undoes a newer one.
    if (ended.request <= m_endedWrite)
        return;
    m_endedWrite = ended.request;
    settle(ended.result ? m_heldBack : std::optional(ended.result.error()));
}

void ConfigurationFile::settle(const std::optional<WriteError> &error)
{
    setPersistenceState(error);
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        if (it->first > m_endedWrite) {
            ++it;
            continue;
        }
        it->second.addResult(error);
        it->second.finish();
        it = m_waiting.erase(it);
    }
}

QFuture<std::optional<ConfigurationFile::WriteError>> ConfigurationFile::written()
{
    QPromise<std::optional<WriteError>> promise;
    QFuture<std::optional<WriteError>> future = promise.future();
    promise.start();
    if (m_endedWrite == m_requestedWrite) {
        promise.addResult(m_lastWriteError);
        promise.finish();
        return future;
    }
    m_waiting.emplace_back(m_requestedWrite, std::move(promise));
    return future;
}

void ConfigurationFile::setPersistenceState(std::optional<WriteError> error)
{
    const bool pending = error.has_value();
    if (pending == m_hasPendingPersistence && error == m_lastWriteError)
        return;
    m_hasPendingPersistence = pending;
    m_lastWriteError = std::move(error);
    Q_EMIT persistenceStateChanged();
}
