/*
 * Writes each line as a JSON object to an optional report descriptor, and also to a replaceable
 * sink or to standard error. report() sends only the JSON form.
 */
#include "SystemLog.h"

#include <QJsonDocument>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

#include <unistd.h>

namespace SystemLog {

namespace {

Sink &currentSink()
{
    // Empty by default, which write treats as no sink.
    static Sink sink;
    return sink;
}

// Atomic so reportTo and writers on other threads can share it; -1 means no listener.
std::atomic<int> reportDescriptor = -1;

void writeReport(const QJsonObject &fact)
{
    const int descriptor = reportDescriptor.load();
    if (descriptor < 0)
        return;
    QByteArray bytes = QJsonDocument(fact).toJson(QJsonDocument::Compact) + '\n';
    qsizetype written = 0;
    // Loops over partial writes and retries after a signal interruption; any other failure drops
    // the rest of the line.
    while (written < bytes.size()) {
        const ssize_t count
                = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        written += count;
    }
}

} // namespace

void reportTo(int descriptor)
{
    reportDescriptor = descriptor;
}

void report(const QJsonObject &fact)
{
    writeReport(fact);
}

void write(const QString &line)
{
    writeReport(QJsonObject{{QStringLiteral("said"), line}});
    if (const Sink &sink = currentSink()) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

Sink setSink(Sink sink)
{
    return std::exchange(currentSink(), std::move(sink));
}

} // namespace SystemLog
