#pragma once

#include "Services/RunLogLines.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

// The live run log's text with everything its readers ask for kept up to date as pieces arrive:
// the length in user-perceived characters (for the cap), the complete lines, and the UTF-8 byte
// count with the offsets that log reads by byte need. Every append costs time in proportion to
// the piece, never to the log, and no count depends on how a pipe happened to split the output:
// a carriage return and a line feed are one character and one line end even when they arrive
// in different pieces.
class RunLogText
{
public:
    static constexpr qint64 defaultMaximumCharacterCount = 20'000'000;
    // Added once when the cap is reached; everything after it is dropped.
    static QString truncationNotice();

    // Called with each complete line, without its terminator.
    using LineHandler = std::function<void(QStringView line)>;

    explicit RunLogText(qint64 maximumCharacterCount = defaultMaximumCharacterCount);

    const QString &text() const { return m_text; }
    qint64 maximumCharacterCount() const { return m_maximumCharacterCount; }
    qint64 characterCount() const { return m_characterCount; }
    // Line ends seen since the text was last set.
    qint64 lineCount() const { return m_lineCount; }
    qint64 utf8ByteCount() const { return m_utf8ByteCount; }
    bool didTruncate() const { return m_didTruncate; }
    // The characters after the last line end.
    const QString &pendingLine() const { return m_pendingLine; }
    // What the log readers count in the whole text, without reading it again.
    RunLogLines::Summary summary() const { return m_tally.summary(m_text, m_utf8ByteCount); }

    // Replaces the text and counts it again from the start, as one piece. The cap is not
    // applied and truncation stays as it was.
    void setText(const QString &text, const LineHandler &onLine);
    void setDidTruncate(bool didTruncate) { m_didTruncate = didTruncate; }

    // Appends a piece under the cap (cut at a character boundary, then the notice) and hands
    // every line it completes to onLine. Returns the text actually appended: the piece, its
    // kept part with the notice, or nothing once the log was truncated.
    QString append(QStringView piece, const LineHandler &onLine);

    // The text from a UTF-8 byte offset (clamped to the text) to the end. An offset inside a
    // multi-byte character gives one U+FFFD per byte of it left, as a UTF-8 decoder would.
    QString textFromUtf8Offset(qint64 offset) const;

private:
    struct Checkpoint
    {
        qsizetype index = 0; // UTF-16 index, on a code point boundary
        qint64 byteOffset = 0;
    };

    // Makes room for that many more code units where growing further costs no copy.
    void reserveFor(qsizetype added);
    void account(QStringView piece);
    void ingestLines(QStringView piece, const LineHandler &onLine);

    qint64 m_maximumCharacterCount;
    QString m_text;
    qint64 m_characterCount = 0;
    qint64 m_lineCount = 0;
    qint64 m_utf8ByteCount = 0;
    bool m_didTruncate = false;
    QString m_pendingLine;
    // The last line end was a carriage return: a line feed right after it belongs to it.
    bool m_afterCarriageReturn = false;
    // Sparse map from byte offsets to text positions, so an offset is found without a scan of
    // the whole text.
    QList<Checkpoint> m_checkpoints;
    RunLogLines::Tally m_tally;
};
