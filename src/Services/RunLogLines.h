#pragma once

#include <QSet>
#include <QStringList>
#include <QStringView>

#include <optional>

// How the log readers see a run log: as pieces cut at every line feed, where an empty piece
// counts like any other (a text that ends with a line feed ends with an empty piece) and a
// carriage return right before a line feed belongs to that line end. Which pieces mention an
// error or a warning, and which tell of a failure, is BuildOutputLines' to say.
namespace RunLogLines {

// "=== Quillstem stage: <name> ===", as the run log writes a stage header: the name, whatever
// it is, or none when the piece is no header.
std::optional<QStringView> stageHeaderName(QStringView piece);

// Calls onPiece with every piece of the text, in order.
template<typename OnPiece>
void forEachPiece(QStringView text, OnPiece &&onPiece)
{
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        if (end < 0) {
            onPiece(text.sliced(start));
            return;
        }
        QStringView piece = text.sliced(start, end - start);
        if (piece.endsWith(u'\r'))
            piece.chop(1);
        onPiece(piece);
        start = end + 1;
    }
}

// What a log summary tells of a text's pieces.
struct Summary
{
    // 0 for the empty text, else the number of pieces.
    qint64 lineCount = 0;
    // The length of the text's UTF-8 form.
    qint64 byteCount = 0;
    qint64 errorCount = 0;
    qint64 warningCount = 0;
    // The names of the stage headers, in order of first appearance, each once.
    QStringList stages;
    bool operator==(const Summary &) const = default;
};

Summary summarize(QStringView text);
// The text's length in UTF-8, as QString::toUtf8 writes it (an unpaired surrogate is one byte).
qint64 utf8ByteCount(QStringView text);

// The summary of a text that only ever grows at its end, kept up to date in time proportional
// to what was added: every match ends with a character that is looked at once, as it arrives.
class Tally
{
public:
    // `text` is the whole text, of which everything from `appendedFrom` on is new.
    void add(QStringView text, qsizetype appendedFrom);
    void reset() { *this = Tally(); }
    // The summary of `text`, the same text that was last added to, given its UTF-8 length.
    Summary summary(QStringView text, qint64 byteCount) const;

private:
    void finishPiece(QStringView piece);

    qsizetype m_pieceStart = 0;
    qint64 m_finishedPieces = 0;
    qint64 m_errorCount = 0;
    qint64 m_warningCount = 0;
    bool m_pieceMentionsError = false;
    bool m_pieceMentionsWarning = false;
    QStringList m_stages;
    QSet<QString> m_seenStages;
};

} // namespace RunLogLines
