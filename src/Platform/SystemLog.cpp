#include "SystemLog.h"

#include <cstdio>
#include <utility>

namespace SystemLog {

namespace {

Sink &currentSink()
{
    static Sink sink;
    return sink;
}

} // namespace

void write(const QString &line)
{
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
