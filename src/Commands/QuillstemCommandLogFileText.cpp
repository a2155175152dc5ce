#include "QuillstemCommandLogFileText.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace {

// Decoding alone drops a byte order mark that starts its input; inside the whole text one that
// starts a piece is an ordinary character.
QString decodedPiece(QByteArrayView bytes, bool isFirst)
{
    static constexpr char bom[] = "\xEF\xBB\xBF";
    if (isFirst || !bytes.startsWith(QByteArrayView(bom, 3)))
        return QString::fromUtf8(bytes);
    return QChar(0xFEFF) + QString::fromUtf8(bytes.sliced(3));
}

} // namespace

QuillstemCommandLogFileText::QuillstemCommandLogFileText(std::shared_ptr<QFile> file,
                                                         qint64 offset,
                                                         qint64 size,
                                                         bool addsLineFeed)
    : m_file(std::move(file))
    , m_offset(offset)
    , m_size(size)
    , m_addsLineFeed(addsLineFeed)
{ }

QByteArray QuillstemCommandLogFileText::read(qint64 position, qint64 length) const
{
    // Read at a place rather than from the file's own position: the answer may be encoded
    // whole and in pieces from the same file.
    QByteArray bytes(length, Qt::Uninitialized);
    qint64 done = 0;
    while (m_file && done < length) {
        const ssize_t got = ::pread(m_file->handle(),
                                    bytes.data() + done,
                                    size_t(length - done),
                                    m_offset + position + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

QString QuillstemCommandLogFileText::text() const
{
    QString whole = QString::fromUtf8(read(0, m_size));
    if (m_addsLineFeed)
        whole.append(u'\n');
    return whole;
}

QString QuillstemCommandLogFileText::next(qint64 &position, qint64 bytes) const
{
    const bool isFirst = position == 0;
    QByteArray piece;
    while (position < m_size) {
        const QByteArray more = read(position, std::min(bytes, m_size - position));
        if (more.isEmpty()) {
            // The file lost bytes it had when it was opened: the text ends here.
            position = m_size;
            break;
        }
        const qsizetype kept = piece.size();
        piece += more;
        position += more.size();
        if (position >= m_size)
            break;
        // Cut right after the last ASCII byte, which no character straddles.
        qsizetype cut = piece.size();
        while (cut > kept && uchar(piece.at(cut - 1)) >= 0x80)
            --cut;
        if (cut > kept) {
            position -= piece.size() - cut;
            piece.truncate(cut);
            break;
        }
        // Not one ASCII byte yet: take more.
    }
    return decodedPiece(piece, isFirst);
}
