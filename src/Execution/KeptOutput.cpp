/*
 * Keeps a bounded copy of one output stream. Bytes fill a fixed head first, and everything after
 * goes to a tail that is trimmed from the front back to its limit. Once trimming has happened,
 * text() repairs the UTF-8 characters cut at the seam between head and tail.
 */
#include "KeptOutput.h"

namespace {

bool isContinuationByte(char byte)
{
    return (static_cast<uchar>(byte) & 0xC0) == 0x80;
}

// The length of `bytes` without a character that the end cuts in two.
qsizetype withoutCutCharacterAtEnd(QByteArrayView bytes)
{
    // Walks back at most four bytes to the last lead byte and checks that its sequence fits. For
    // example, bytes ending E2 82 have a three-byte lead with only two bytes present: start + 3
    // exceeds the size, so the length stops before E2.
    qsizetype start = bytes.size();
    for (int back = 0; back < 4 && start > 0; ++back) {
        --start;
        const auto lead = static_cast<uchar>(bytes[start]);
        if (isContinuationByte(bytes[start]))
            continue;
        const int length = lead < 0x80 ? 1
                : (lead >> 5) == 0x6   ? 2
                : (lead >> 4) == 0xE   ? 3
                : (lead >> 3) == 0x1E  ? 4
                                       : 1;
        return start + length > bytes.size() ? start : bytes.size();
    }
    return bytes.size();
}

} // namespace

KeptOutput::KeptOutput(qint64 headLimit, qint64 tailLimit)
    : m_headLimit(headLimit)
    , m_tailLimit(tailLimit)
{ }

void KeptOutput::append(const QByteArray &chunk)
{
    QByteArrayView rest(chunk);
    if (!m_dropped && m_head.size() < m_headLimit) {
        const qsizetype room = m_headLimit - m_head.size();
        m_head.append(rest.first(std::min(room, rest.size())));
        rest = rest.sliced(std::min(room, rest.size()));
    }
    if (rest.isEmpty())
        return;
    // Example with a head limit of 4 and a tail limit of 3: the chunk "abcdefghij" leaves the head
    // as "abcd" and the tail as "hij", and marks bytes as dropped.
    m_tail.append(rest);
    if (m_tail.size() > m_tailLimit) {
        m_tail.remove(0, m_tail.size() - m_tailLimit);
        m_dropped = true;
    }
}

QByteArray KeptOutput::bytes() const
{
    return m_head + m_tail;
}

QString KeptOutput::text() const
{
    if (!m_dropped)
        return QString::fromUtf8(m_head + m_tail);
    // The head may end inside a character and the tail begin inside one.
    QByteArrayView head(m_head);
    head = head.first(withoutCutCharacterAtEnd(head));
    QByteArrayView tail(m_tail);
    qsizetype skip = 0;
    // A lead byte is followed by at most three continuation bytes, so no more than three are
    // skipped.
    while (skip < 3 && skip < tail.size() && isContinuationByte(tail[skip]))
        ++skip;
    return QString::fromUtf8(head) + QString::fromUtf8(tail.sliced(skip));
}
