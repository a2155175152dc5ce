#include "RunLogLines.h"

namespace {

const QLatin1StringView stageHeaderPrefix("=== Quillstem stage: ");
const QLatin1StringView stageHeaderSuffix(" ===");

// The needles are lower-case ASCII; a text character matches its own letter or that letter's
// capital. No other character folds to any of the letters searched for (see the header).
bool matchesFolded(const char16_t *text, QLatin1StringView lowerNeedle)
{
    for (qsizetype i = 0; i < lowerNeedle.size(); ++i) {
        const char16_t wanted = char16_t(lowerNeedle[i].unicode());
        const char16_t c = text[i];
        if (c != wanted && !(wanted >= u'a' && wanted <= u'z' && c == wanted - 0x20))
            return false;
    }
    return true;
}

// Whether the word ending right before the colon at `colon` lies in the piece from `start`.
bool wordBeforeColon(const char16_t *text, qsizetype start, qsizetype colon, QLatin1StringView word)
{
    return colon - start >= word.size() && matchesFolded(text + colon - word.size(), word);
}

const QLatin1StringView errorWord("error");
const QLatin1StringView warningWord("warning");

bool hasWordBeforeAColon(QStringView piece, QLatin1StringView word)
{
    const char16_t *text = piece.utf16();
    for (qsizetype colon = piece.indexOf(u':'); colon >= 0;
         colon = piece.indexOf(u':', colon + 1)) {
        if (wordBeforeColon(text, 0, colon, word))
            return true;
    }
    return false;
}

} // namespace

namespace RunLogLines {

std::optional<QStringView> stageHeaderName(QStringView piece)
{
    if (piece.size() < stageHeaderPrefix.size() + stageHeaderSuffix.size()
        || !piece.startsWith(stageHeaderPrefix) || !piece.endsWith(stageHeaderSuffix))
        return std::nullopt;
    return piece.sliced(stageHeaderPrefix.size(),
                        piece.size() - stageHeaderPrefix.size() - stageHeaderSuffix.size());
}

bool mentionsError(QStringView piece)
{
    return hasWordBeforeAColon(piece, errorWord);
}

bool mentionsWarning(QStringView piece)
{
    return hasWordBeforeAColon(piece, warningWord);
}

bool tellsOfFailure(QStringView piece)
{
    if (mentionsError(piece))
        return true;
    static const QLatin1StringView failed("failed");
    static const QLatin1StringView timedOut("timed out");
    const char16_t *text = piece.utf16();
    const qsizetype size = piece.size();
    for (qsizetype i = 0; i < size; ++i) {
        // Only "F" and "f" give "f" here, only "T" and "t" give "t".
        const char16_t folded = text[i] | 0x20;
        if (folded == u'f' && size - i >= failed.size() && (i == 0 || text[i - 1] == u' ')
            && matchesFolded(text + i, failed))
            return true;
        if (folded == u't' && size - i >= timedOut.size() && matchesFolded(text + i, timedOut))
            return true;
    }
    return false;
}

Summary summarize(QStringView text)
{
    Tally tally;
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
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    qsizetype position = appendedFrom;
    while (position < size) {
        const qsizetype lineFeed = text.indexOf(u'\n', position);
        const qsizetype end = lineFeed < 0 ? size : lineFeed;
        // Each colon is looked at once, when it arrives; the word before it may have come
        // earlier, in an earlier piece of output.
        const QStringView region = text.sliced(position, end - position);
        for (qsizetype at = region.indexOf(u':'); at >= 0; at = region.indexOf(u':', at + 1)) {
            const qsizetype colon = position + at;
            m_pieceMentionsError
                    = m_pieceMentionsError || wordBeforeColon(data, m_pieceStart, colon, errorWord);
            m_pieceMentionsWarning = m_pieceMentionsWarning
                    || wordBeforeColon(data, m_pieceStart, colon, warningWord);
        }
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
    Summary result{m_finishedPieces + 1,
                   byteCount,
                   m_errorCount + (m_pieceMentionsError ? 1 : 0),
                   m_warningCount + (m_pieceMentionsWarning ? 1 : 0),
                   m_stages};
    // The last piece has no line feed after it, so a carriage return at its end stays.
    if (const std::optional<QStringView> name = stageHeaderName(text.sliced(m_pieceStart))) {
        if (!m_seenStages.contains(name->toString()))
            result.stages.append(name->toString());
    }
    return result;
}

} // namespace RunLogLines
