#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

// A log text left in its file and read as the answer is sent: a retained log of megabytes costs
// no whole read, no whole decode and no second copy before its first byte leaves. The text is
// what QString::fromUtf8 makes of the bytes from `offset` on, `size` of them, of the file as it
// was opened (and a line feed when one is added); the open file keeps them even when the log is
// pruned meanwhile. next() gives the bytes' text only; the added line feed is the reader's.
class QuillstemCommandLogFileText
{
public:
    // With `addsLineFeed`, the text is followed by a line feed the file does not have: a stage
    // that ends the log without one.
    QuillstemCommandLogFileText(std::shared_ptr<QFile> file,
                                qint64 offset,
                                qint64 size,
                                bool addsLineFeed = false);

    // In bytes, without the added line feed.
    qint64 size() const { return m_size; }
    bool addsLineFeed() const { return m_addsLineFeed; }
    // The whole text at once, for an answer encoded in one go.
    QString text() const;
    // The text from `position` (a byte count, 0 first) on, about `bytes` of it, and `position`
    // moved past what was taken; empty once all was. The pieces add up to text(): each one ends
    // right after an ASCII byte, where decoding the whole would start afresh too.
    QString next(qint64 &position, qint64 bytes) const;

    bool operator==(const QuillstemCommandLogFileText &) const = default;

private:
    QByteArray read(qint64 position, qint64 length) const;

    std::shared_ptr<QFile> m_file;
    qint64 m_offset = 0;
    qint64 m_size = 0;
    bool m_addsLineFeed = false;
};
