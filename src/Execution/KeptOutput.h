#pragma once

#include <QByteArray>
#include <QString>

// What a session keeps of one output stream of a launched application, which may write for
// hours: the first bytes (where the launch tool announces the process) and a bounded tail. The
// run log gets every chunk as it arrives; only this copy is bounded.
class KeptOutput
{
public:
    static constexpr qint64 defaultHeadLimit = qint64(64) << 10;
    static constexpr qint64 defaultTailLimit = qint64(1) << 20;

    explicit KeptOutput(qint64 headLimit = defaultHeadLimit, qint64 tailLimit = defaultTailLimit);

    void append(const QByteArray &chunk);
    // The head followed by the tail; everything when nothing was dropped.
    QByteArray bytes() const;
    // bytes() decoded as UTF-8, ill-formed sequences replaced; a character cut where bytes were
    // dropped is left out instead of replaced.
    QString text() const;
    bool droppedBytes() const { return m_dropped; }

private:
    qint64 m_headLimit;
    qint64 m_tailLimit;
    QByteArray m_head;
    QByteArray m_tail;
    bool m_dropped = false;
};
