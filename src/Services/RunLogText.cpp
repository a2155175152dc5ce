#include "RunLogText.h"

#include "Models/Graphemes.h"
#include "Models/LineBreaks.h"
#include "Platform/ProcessMemory.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace {

constexpr char16_t lineFeed = 0x0A;
constexpr char16_t carriageReturn = 0x0D;
// Bytes of text between two checkpoints, at most (plus one block).
constexpr qint64 checkpointSpacing = 64 * 1024;
constexpr qsizetype accountingBlock = 64 * 1024;

const char16_t *units(QStringView text)
{
    return reinterpret_cast<const char16_t *>(text.data());
}

bool isAsciiControl(char16_t c)
{
    return c < 0x20 || c == 0x7F;
}

// Counts with the Unicode grapheme rules. Short runs use a buffer on the stack.
qint64 clusterCount(QStringView text)
{
    std::array<unsigned char, 2048> buffer;
    const bool fits = text.size() + 1 < qsizetype(buffer.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme,
                               text.data(),
                               text.size(),
                               fits ? buffer.data() : nullptr,
                               fits ? buffer.size() : 0);
    qint64 count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Characters as the user sees them. ASCII is one character per code unit (CR LF aside), so only
// the stretches around non-ASCII text go through the grapheme rules. Such a stretch starts at
// its first non-ASCII unit, or one earlier when that is a printable ASCII base a combining mark
// may attach to, and ends before an ASCII control or a second ASCII unit in a row: places where
// the rules always break.
qint64 countCharacters(QStringView text)
{
    const char16_t *data = units(text);
    const qsizetype size = text.size();
    qint64 count = 0;
    qsizetype i = 0;
    while (i < size) {
        while (i < size && data[i] < 0x80) {
            if (!(data[i] == lineFeed && i > 0 && data[i - 1] == carriageReturn))
                ++count;
            ++i;
        }
        if (i == size)
            break;
        qsizetype start = i;
        if (i > 0 && data[i - 1] >= 0x20 && data[i - 1] < 0x7F) {
            start = i - 1;
            --count;
        }
        qsizetype end = i + 1;
        while (end < size
               && !(data[end] < 0x80 && (isAsciiControl(data[end]) || data[end - 1] < 0x80)))
            ++end;
        count += clusterCount(text.sliced(start, end - start));
        i = end;
    }
    return count;
}

// How many characters fewer the two texts make together than apart: one for CR LF, and more
// where a piece starts inside a character (a combining mark, the second half of a surrogate
// pair, a joiner that glues an emoji sequence). Only the stretch around the seam is counted
// again: a few code units before it, and the piece up to the first place where the grapheme
// rules always break (see countCharacters).
qint64 seamCorrection(QStringView before, QStringView after)
{
    if (before.isEmpty() || after.isEmpty())
        return 0;
    const char16_t last = before.back().unicode();
    const char16_t first = after.front().unicode();
    if (last == carriageReturn && first == lineFeed)
        return -1;
    if (isAsciiControl(last) || isAsciiControl(first) || (last < 0x80 && first < 0x80))
        return 0;
    qsizetype head = std::min<qsizetype>(before.size(), 16);
    if (head < before.size() && QChar::isLowSurrogate(before.at(before.size() - head).unicode()))
        ++head;
    const char16_t *data = units(after);
    qsizetype tail = 1;
    while (tail < after.size() && tail < 64
           && !(data[tail] < 0x80 && (isAsciiControl(data[tail]) || data[tail - 1] < 0x80)))
        ++tail;
    if (tail < after.size() && QChar::isLowSurrogate(data[tail]))
        ++tail;
    const QStringView tailOfBefore = before.last(head);
    const QStringView headOfAfter = after.first(tail);
    const QString seam = tailOfBefore.toString() + headOfAfter.toString();
    return clusterCount(seam) - clusterCount(tailOfBefore) - clusterCount(headOfAfter);
}

// The UTF-8 length of one code point starting at data[i], and how many code units it takes.
// An unpaired surrogate becomes "?" in QString::toUtf8, so it counts one byte.
std::pair<int, int> utf8Length(const char16_t *data, qsizetype i, qsizetype size)
{
    const char16_t c = data[i];
    if (c < 0x80)
        return {1, 1};
    if (c < 0x800)
        return {2, 1};
    if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1]))
        return {4, 2};
    if (QChar::isSurrogate(c))
        return {1, 1};
    return {3, 1};
}

qint64 countUtf8Bytes(const char16_t *data, qsizetype begin, qsizetype end)
{
    qint64 bytes = 0;
    qsizetype i = begin;
    while (i < end) {
        if (data[i] < 0x80) {
            ++bytes;
            ++i;
            continue;
        }
        const auto [length, units] = utf8Length(data, i, end);
        bytes += length;
        i += units;
    }
    return bytes;
}

} // namespace

QString RunLogText::truncationNotice()
{
    return QStringLiteral("\n\n[Quillstem truncated this log after 20 million characters.]\n");
}

RunLogText::RunLogText(qint64 maximumCharacterCount)
    : m_maximumCharacterCount(maximumCharacterCount)
{ }

void RunLogText::setText(const QString &text, const LineHandler &onLine)
{
    m_text = text;
    m_characterCount = countCharacters(m_text);
    m_lineCount = 0;
    m_utf8ByteCount = 0;
    m_checkpoints.clear();
    m_pendingLine.clear();
    m_afterCarriageReturn = false;
    m_tally.reset();
    account(m_text);
    ingestLines(m_text, onLine);
}

QString RunLogText::append(QStringView piece, const LineHandler &onLine)
{
    if (m_didTruncate || piece.isEmpty())
        return {};
    const qint64 correction = seamCorrection(m_text, piece);
    const qint64 added = countCharacters(piece) + correction;
    QString kept;
    if (m_characterCount + added <= m_maximumCharacterCount) {
        kept = piece.toString();
        m_characterCount += added;
    } else {
        const qint64 room = std::max<qint64>(0, m_maximumCharacterCount - m_characterCount);
        // Characters that continue the text's last one take no room of their own.
        if (room > 0)
            kept = piece.first(Graphemes::prefixLength(piece, room - correction)).toString();
        kept += truncationNotice();
        m_didTruncate = true;
        m_characterCount += countCharacters(kept) + seamCorrection(m_text, kept);
    }
    reserveFor(kept.size());
    m_text.append(kept);
    account(kept);
    ingestLines(kept, onLine);
    return kept;
}

void RunLogText::reserveFor(qsizetype added)
{
    // Past a few thousand lines the text grows in a mapping of its own: growing a mapping moves
    // it, where growing on the heap copies megabytes while the loop waits. Pages not yet written
    // take no memory.
    constexpr qsizetype mappedFrom = qsizetype(256) << 10;
    constexpr qsizetype mappedCapacity
            = ProcessMemory::largeBufferSize / qsizetype(sizeof(char16_t)) + 4096;
    const qsizetype needed = m_text.size() + added;
    if (needed > mappedFrom && needed > m_text.capacity() && m_text.capacity() < mappedCapacity)
        m_text.reserve(std::max(needed, mappedCapacity));
}

void RunLogText::account(QStringView piece)
{
    m_tally.add(m_text, m_text.size() - piece.size());
    // The piece is the end of m_text; walk it in blocks and leave a checkpoint behind whenever
    // enough bytes went by since the last one.
    const char16_t *data = units(m_text);
    const qsizetype size = m_text.size();
    qsizetype index = size - piece.size();
    // A surrogate pair split between two appends was counted as one unpaired surrogate.
    if (index > 0 && index < size && QChar::isHighSurrogate(data[index - 1])
        && QChar::isLowSurrogate(data[index])) {
        m_utf8ByteCount += 3;
        ++index;
    }
    while (index < size) {
        qsizetype end = std::min(size, index + accountingBlock);
        if (end < size && QChar::isHighSurrogate(data[end - 1]))
            ++end;
        m_utf8ByteCount += countUtf8Bytes(data, index, end);
        index = end;
        const qint64 last = m_checkpoints.isEmpty() ? 0 : m_checkpoints.constLast().byteOffset;
        if (m_utf8ByteCount - last >= checkpointSpacing && !QChar::isHighSurrogate(data[index - 1]))
            m_checkpoints.append(Checkpoint{index, m_utf8ByteCount});
    }
}

void RunLogText::ingestLines(QStringView piece, const LineHandler &onLine)
{
    if (piece.isEmpty())
        return;
    QStringView rest = piece;
    // The CR that ended the last line and this LF are one character: that line is counted.
    if (m_afterCarriageReturn && rest.front() == u'\n')
        rest = rest.sliced(1);
    const QStringView unfinished = LineBreaks::forEachLine(rest, [&](QStringView line) {
        ++m_lineCount;
        if (m_pendingLine.isEmpty()) {
            if (onLine)
                onLine(line);
            return;
        }
        m_pendingLine.append(line);
        if (onLine)
            onLine(m_pendingLine);
        m_pendingLine.resize(0);
    });
    m_pendingLine.append(unfinished);
    m_afterCarriageReturn = piece.back() == u'\r';
}

QString RunLogText::textFromUtf8Offset(qint64 offset) const
{
    offset = std::clamp<qint64>(offset, 0, m_utf8ByteCount);
    const auto after = std::upper_bound(
            m_checkpoints.cbegin(),
            m_checkpoints.cend(),
            offset,
            [](qint64 value, const Checkpoint &c) { return value < c.byteOffset; });
    Checkpoint from;
    if (after != m_checkpoints.cbegin())
        from = *(after - 1);
    const char16_t *data = units(m_text);
    const qsizetype size = m_text.size();
    qsizetype index = from.index;
    qint64 bytes = from.byteOffset;
    while (bytes < offset && index < size) {
        const auto [length, units] = utf8Length(data, index, size);
        if (bytes + length > offset)
            return QString(bytes + length - offset, QChar::ReplacementCharacter)
                    + m_text.mid(index + units);
        bytes += length;
        index += units;
    }
    return m_text.mid(index);
}
