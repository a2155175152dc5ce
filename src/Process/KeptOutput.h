#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// What a run keeps of one output stream of a child that may write for hours (a build, a launched
// application): the first bytes (where a launch tool announces the process, where a build names
// its first steps) and a bounded tail. The run log gets every chunk as it arrives; only this copy
// is bounded.
class KeptOutput
{
public:
    static constexpr qint64 defaultHeadLimit = qint64(64) << 10;
    static constexpr qint64 defaultTailLimit = qint64(1) << 20;

    explicit KeptOutput(qint64 headLimit = defaultHeadLimit, qint64 tailLimit = defaultTailLimit);

    void append(QByteArrayView chunk);
    // The head followed by the tail; everything when nothing was dropped.
    QByteArray bytes() const;
    // Everything when nothing was dropped. Otherwise the whole lines of the head, one line "…",
    // and the tail from its first line start: whoever reads a failed command's output never
    // begins with a fragment of a line. Decoded as UTF-8, ill-formed sequences replaced.
    QString text() const;
    bool droppedBytes() const { return m_dropped; }

    // The text of a head and a tail with a gap between them. `tailStartsLine` tells whether the
    // byte before the tail (lost in the gap) ended a line.
    static QString joined(QByteArrayView head, QByteArrayView tail, bool tailStartsLine);

private:
    QByteArrayView keptTail() const;
    bool tailStartsLine() const;

    qint64 m_headLimit;
    qint64 m_tailLimit;
    QByteArray m_head;
    // Up to twice the limit between trims: moving a megabyte for every chunk of a long build
    // adds up. Only the last m_tailLimit bytes are kept.
    QByteArray m_tail;
    // The last byte trimmed off the front of m_tail.
    char m_lastTrimmedByte = 0;
    bool m_dropped = false;
};
