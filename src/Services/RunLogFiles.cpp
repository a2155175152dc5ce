#include "RunLogFiles.h"

#include "Platform/HeldFolder.h"
#include "Platform/OwnFiles.h"
#include "Platform/PrivateFiles.h"
#include "Platform/ProcessMemory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Larger than any log we keep: beyond it a file is not one of our logs.
constexpr qint64 maximumLogReadSize = qint64(1) << 30;

// The files are reached through the application folder this copy holds.
QByteArray native(const QString &path)
{
    return QFile::encodeName(HeldFolder::reach(path));
}

bool writeAll(int descriptor, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Copies what `source` holds in the kernel, without bringing it into this process.
bool copyContent(int source, int destination)
{
    for (;;) {
        const ssize_t copied = ::copy_file_range(source, nullptr, destination, nullptr, 1 << 30, 0);
        if (copied == 0)
            return true;
        if (copied > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break;
    }
    // A file system that cannot copy by itself: through a buffer, then.
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t read = ::read(source, buffer, sizeof buffer);
        if (read == 0)
            return true;
        if (read < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!writeAll(destination, buffer, read))
            return false;
    }
}

PrivateFiles::WriteError systemError(const QString &path, int error)
{
    return PrivateFiles::WriteError{path, QString::fromLocal8Bit(std::strerror(error))};
}

// Replaces `path` by a new file that `fill` writes, user-only; a reader sees the old file or the
// whole new one. No flush to the disk: the file is a copy that can be made again.
template<typename Fill>
std::expected<void, PrivateFiles::WriteError> replaceWithoutSync(const QString &path, Fill &&fill)
{
    QTemporaryFile file(HeldFolder::reach(path) + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(true);
    if (!file.open())
        return std::unexpected(PrivateFiles::WriteError{path, file.errorString()});
    if (!fill(int(file.handle())))
        return std::unexpected(systemError(path, errno));
    if (::rename(QFile::encodeName(file.fileName()).constData(), native(path).constData()) != 0)
        return std::unexpected(systemError(path, errno));
    file.setAutoRemove(false);
    return {};
}

std::expected<void, PrivateFiles::WriteError> replaceWithText(const QString &path,
                                                              const QString &text)
{
    return replaceWithoutSync(path, [&](int descriptor) {
        const QByteArray bytes = text.toUtf8();
        return writeAll(descriptor, bytes.constData(), bytes.size());
    });
}

std::expected<void, PrivateFiles::WriteError> replaceWithCopy(const QString &path,
                                                              const QString &source)
{
    const int input = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (input < 0)
        return std::unexpected(systemError(path, errno));
    auto copied = replaceWithoutSync(
            path, [&](int descriptor) { return copyContent(input, descriptor); });
    ::close(input);
    return copied;
}

// Gives `source` the second name `path`, replacing what had that name: nothing is copied.
std::expected<void, PrivateFiles::WriteError> replaceWithLink(const QString &path,
                                                              const QString &source)
{
    // Already its second name (the log written out once more at quit): rename(2) over the same
    // file does nothing and answers success, which would leave the temporary name behind.
    struct stat named = {};
    struct stat linked = {};
    if (::lstat(native(path).constData(), &named) == 0
        && ::stat(native(source).constData(), &linked) == 0 && named.st_dev == linked.st_dev
        && named.st_ino == linked.st_ino)
        return {};
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString link = path
                + QStringLiteral(".%1").arg(
                        QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (::link(native(source).constData(), native(link).constData()) != 0) {
            if (errno == EEXIST)
                continue;
            return std::unexpected(systemError(path, errno));
        }
        if (::rename(native(link).constData(), native(path).constData()) != 0) {
            const int error = errno;
            ::unlink(native(link).constData());
            return std::unexpected(systemError(path, error));
        }
        // Made the same file's name meanwhile, the path kept it and the temporary name stayed.
        struct stat left = {};
        if (::lstat(native(link).constData(), &left) == 0)
            ::unlink(native(link).constData());
        return {};
    }
    return std::unexpected(systemError(path, EEXIST));
}

} // namespace

bool RunLogFiles::removeEntry(const QFileInfo &entry)
{
    const QString path = HeldFolder::reach(entry.absoluteFilePath());
    if (entry.isDir() && !entry.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

RunLogFiles::RunLogFiles() = default;

RunLogFiles::~RunLogFiles()
{
    // Whatever is still queued is written before the descriptor closes.
    m_queue.waitUntilIdle();
    closeDescriptor();
}

void RunLogFiles::openOperationLog(const QString &path)
{
    m_isOpen = true;
    // Text appended from now on is for the new file, text handed over before for the old one.
    const std::shared_ptr<Pending> previous = std::exchange(m_pending, std::make_shared<Pending>());
    m_queue.post([this, path, previous] {
        writePending(*previous);
        closeDescriptor();
        m_operationLogPath = path;
        m_heldBack.clear();
        if (!PrivateFiles::ensureFolder(QFileInfo(path).absolutePath()))
            return;
        m_descriptor
                = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        // A file that was already there keeps its mode through O_TRUNC.
        m_isWhole = m_descriptor >= 0 && ::fchmod(m_descriptor, 0600) == 0;
    });
}

void RunLogFiles::closeOperationLog()
{
    m_isOpen = false;
    const std::shared_ptr<Pending> previous = std::exchange(m_pending, std::make_shared<Pending>());
    m_queue.post([this, previous] {
        writePending(*previous);
        closeDescriptor();
    });
}

void RunLogFiles::append(QStringView text)
{
    if (!m_isOpen || text.isEmpty())
        return;
    bool schedule = false;
    {
        const std::lock_guard lock(m_pending->mutex);
        m_pending->text.append(text);
        schedule = !std::exchange(m_pending->isScheduled, true);
    }
    // One job writes everything that arrived until it runs.
    if (schedule)
        m_queue.post([this, pending = m_pending] { writePending(*pending); });
}

void RunLogFiles::writePending(Pending &pending)
{
    QString text;
    {
        const std::lock_guard lock(pending.mutex);
        text.swap(pending.text);
        pending.isScheduled = false;
    }
    writeToOperationLog(std::move(text));
}

void RunLogFiles::writeToOperationLog(QString text)
{
    // Each write is encoded alone, so a surrogate pair must not be cut between two of them.
    if (!m_heldBack.isEmpty())
        text.prepend(std::exchange(m_heldBack, QString()));
    if (text.isEmpty())
        return;
    if (QChar::isHighSurrogate(text.back().unicode())) {
        m_heldBack = text.back();
        text.chop(1);
    }
    if (m_descriptor < 0 || !m_isWhole || text.isEmpty())
        return;
    const QByteArray bytes = text.toUtf8();
    m_isWhole = writeAll(m_descriptor, bytes.constData(), bytes.size());
}

bool RunLogFiles::isStillAtItsPath() const
{
    // Removed or replaced behind our back, the file written to is no longer the one readers see.
    struct stat written
    {
    };
    struct stat named
    {
    };
    return ::fstat(m_descriptor, &written) == 0
            && ::stat(native(m_operationLogPath).constData(), &named) == 0
            && written.st_dev == named.st_dev && written.st_ino == named.st_ino;
}

void RunLogFiles::closeDescriptor()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    m_operationLogPath.clear();
    m_isWhole = false;
}

std::expected<void, PrivateFiles::WriteError> RunLogFiles::finish(
        const QString &lastRunPath,
        const std::optional<QString> &operationLogPath,
        const QString &text)
{
    // Once the queue is idle no job runs until the next is posted, and this thread posts them:
    // what the queue's jobs own is this thread's to touch until then.
    m_queue.waitUntilIdle();
    // A finished run's buffers (its output, its pieces) are freed by now: the pages go back to
    // the system off this thread (the job touches nothing of ours).
    m_queue.post([] { ProcessMemory::releaseFreePages(); });
    writePending(*m_pending);
    // The text ends here for now: a high surrogate at its end is written as it stands.
    if (!m_heldBack.isEmpty() && m_descriptor >= 0 && m_isWhole) {
        const QByteArray bytes = std::exchange(m_heldBack, QString()).toUtf8();
        m_isWhole = writeAll(m_descriptor, bytes.constData(), bytes.size());
    }
    const bool followed = operationLogPath && m_descriptor >= 0 && m_isWhole
            && *operationLogPath == m_operationLogPath && isStillAtItsPath();
    if (followed) {
        // The finished log outlives a power cut; off this thread.
        m_queue.post([this] {
            if (m_descriptor >= 0)
                ::fdatasync(m_descriptor);
        });
    }
    std::expected<void, PrivateFiles::WriteError> ownLog;
    if (operationLogPath && !followed) {
        // Later text would go to the file this one replaces: it is written whole again at the
        // next finish instead.
        if (*operationLogPath == m_operationLogPath)
            closeDescriptor();
        ownLog = PrivateFiles::writeFile(*operationLogPath, text.toUtf8());
    }
    std::expected<void, PrivateFiles::WriteError> lastRun
            = PrivateFiles::ensureFolder(QFileInfo(lastRunPath).absolutePath());
    if (lastRun && followed) {
        lastRun = replaceWithLink(lastRunPath, m_operationLogPath);
        // A file system without second names gets a copy, made by the kernel.
        if (!lastRun)
            lastRun = replaceWithCopy(lastRunPath, m_operationLogPath);
    } else if (lastRun) {
        lastRun = replaceWithText(lastRunPath, text);
    }
    // The operation's own log is the one its readers are served: its failure comes first.
    return ownLog ? lastRun : ownLog;
}

void RunLogFiles::prune(const QString &folder, int kept)
{
    m_queue.post([folder, kept] {
        QDir directory(folder);
        if (!directory.exists())
            return;
        QFileInfoList entries = directory.entryInfoList(QDir::AllEntries | QDir::Hidden
                                                        | QDir::System | QDir::NoDotAndDotDot);
        if (entries.size() <= kept)
            return;
        // Newest first; an entry without a readable date counts as the most distant past.
        std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
            const QDateTime left = a.lastModified();
            const QDateTime right = b.lastModified();
            if (!left.isValid() || !right.isValid())
                return left.isValid() && !right.isValid();
            return left > right;
        });
        for (qsizetype i = kept; i < entries.size(); ++i)
            removeEntry(entries.at(i));
    });
}

QFuture<QByteArray> RunLogFiles::read(const QString &path)
{
    auto promise = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> future = promise->future();
    promise->start();
    m_queue.post([promise, path] {
        // A pipe or device in a log's place reads as no log at all, not as a worker stuck on it.
        promise->addResult(OwnFiles::read(path, maximumLogReadSize).value_or(QByteArray()));
        promise->finish();
    });
    return future;
}

QFuture<std::optional<OwnFiles::OpenFile>> RunLogFiles::open(const QString &path)
{
    auto promise = std::make_shared<QPromise<std::optional<OwnFiles::OpenFile>>>();
    QFuture<std::optional<OwnFiles::OpenFile>> future = promise->future();
    promise->start();
    m_queue.post([promise, path] {
        auto opened = OwnFiles::open(path, maximumLogReadSize);
        promise->addResult(opened ? std::optional(*std::move(opened)) : std::nullopt);
        promise->finish();
    });
    return future;
}

QFuture<bool> RunLogFiles::exists(const QString &path)
{
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    m_queue.post([promise, path] {
        promise->addResult(QFileInfo::exists(path));
        promise->finish();
    });
    return future;
}

QFuture<std::expected<void, OwnFiles::ReadError>> RunLogFiles::check(const QString &path)
{
    auto promise = std::make_shared<QPromise<std::expected<void, OwnFiles::ReadError>>>();
    QFuture<std::expected<void, OwnFiles::ReadError>> future = promise->future();
    promise->start();
    m_queue.post([promise, path] {
        const auto opened = OwnFiles::open(path, maximumLogReadSize);
        promise->addResult(opened ? std::expected<void, OwnFiles::ReadError>()
                                  : std::unexpected(opened.error()));
        promise->finish();
    });
    return future;
}
