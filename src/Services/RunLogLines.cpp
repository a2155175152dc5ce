/*
 * Recognizes stage header pieces, measures a text's UTF-8 length and summarizes a text's pieces.
 * summarize() is a one-shot use of Tally, which can also be fed a growing text: add() finishes
 * each piece as its line feed arrives, and summary() adds the piece still open without changing
 * the tally. The text passed to add() must be the same text each time, only longer, because
 * m_pieceStart indexes into it across calls.
 */
#include "RunLogLines.h"

#include "Models/BuildOutputLines.h"

namespace {

const QLatin1StringView stageHeaderPrefix("=== Quillstem stage: ");
const QLatin1StringView stageHeaderSuffix(" ===");

} // namespace

namespace RunLogLines {

std::optional<QStringView> stageHeaderName(QStringView piece)
{
    // The size test keeps the prefix and the suffix from sharing characters, so the name's length
    // below is never negative; a name may be empty.
    if (piece.size() < stageHeaderPrefix.size() + stageHeaderSuffix.size()
        || !piece.startsWith(stageHeaderPrefix) || !piece.endsWith(stageHeaderSuffix))
        return std::nullopt;
    return piece.sliced(stageHeaderPrefix.size(),
                        piece.size() - stageHeaderPrefix.size() - stageHeaderSuffix.size());
}

Summary summarize(QStringView text)
{
    Tally tally;
    // The whole text counts as new, from position 0.
    tally.add(text, 0);
    return tally.summary(text, utf8ByteCount(text));
}

qint64 utf8ByteCount(QStringView text)
{
    qint64 bytes = 0;
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        // For example, "aé€" counts 1 + 2 + 3 = 6 bytes, and a surrogate pair counts 4 bytes
        // because the pair is consumed as one.
        if (c < 0x80) {
            ++bytes;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size
                   && QChar::isLowSurrogate(data[i + 1])) {
            bytes += 4;
            ++i;
        } else if (QChar::isSurrogate(c)) {
            ++bytes;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

void Tally::add(QStringView text, qsizetype appendedFrom)
{
    const qsizetype size = text.size();
    qsizetype position = appendedFrom;
    while (position < size) {
        const qsizetype lineFeed = text.indexOf(u'\n', position);
        const qsizetype end = lineFeed < 0 ? size : lineFeed;
        // Each colon is looked at once, when it arrives; the word before it may have come
        // earlier, in an earlier piece of output.
        const QStringView region = text.sliced(position, end - position);
        // Each colon is tested against everything from the piece's start, so an error word that
        // arrived in an earlier append is still seen.
        for (qsizetype at = region.indexOf(u':'); at >= 0; at = region.indexOf(u':', at + 1)) {
            const qsizetype colon = position + at;
            const QStringView beforeColon = text.sliced(m_pieceStart, colon - m_pieceStart);
            m_pieceMentionsError
                    = m_pieceMentionsError || BuildOutputLines::endsWithErrorWord(beforeColon);
            m_pieceMentionsWarning
                    = m_pieceMentionsWarning || BuildOutputLines::endsWithWarningWord(beforeColon);
        }
        // With no line feed the piece stays open, and m_pieceStart keeps pointing at its start for
        // the next add().
        if (lineFeed < 0)
            return;
        QStringView piece = text.sliced(m_pieceStart, lineFeed - m_pieceStart);
        if (piece.endsWith(u'\r'))
            piece.chop(1);
        finishPiece(piece);
        m_pieceStart = lineFeed + 1;
        position = lineFeed + 1;
    }
}

void Tally::finishPiece(QStringView piece)
{
    ++m_finishedPieces;
    m_errorCount += m_pieceMentionsError ? 1 : 0;
    m_warningCount += m_pieceMentionsWarning ? 1 : 0;
    m_pieceMentionsError = false;
    m_pieceMentionsWarning = false;
    if (const std::optional<QStringView> name = stageHeaderName(piece)) {
        QString stage = name->toString();
        if (!m_seenStages.contains(stage)) {
            m_seenStages.insert(stage);
            m_stages.append(std::move(stage));
        }
    }
}

Summary Tally::summary(QStringView text, qint64 byteCount) const
{
    if (text.isEmpty())
        return {};
    // The open last piece counts even when it is empty: "a\nb\n" gives two finished pieces plus
    // one empty one, three in all.
    Summary result{m_finishedPieces + 1,
                   byteCount,
                   m_errorCount + (m_pieceMentionsError ? 1 : 0),
                   m_warningCount + (m_pieceMentionsWarning ? 1 : 0),
                   m_stages};
    // The last piece has no line feed after it, so a carriage return at its end stays.
    if (const std::optional<QStringView> name = stageHeaderName(text.sliced(m_pieceStart))) {
        // The open piece's stage joins the list only if no finished piece already named it.
        if (!m_seenStages.contains(name->toString()))
            result.stages.append(name->toString());
    }
    return result;
}

} // namespace RunLogLines
