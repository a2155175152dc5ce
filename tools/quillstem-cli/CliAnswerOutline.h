#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// An answer line read as it passes, kept small: every byte of it except the contents of long
// strings, each of which becomes a marker naming it. What it keeps is still the answer's JSON,
// so the envelope (whether it worked, the error's code) and every short value can be read from
// it without holding or parsing the whole line; a long string is decoded by itself, from where
// the line holds it, only when it is wanted.
class CliAnswerOutline
{
public:
    // Strings longer than this many bytes, as written in JSON, are left out.
    static constexpr qsizetype longestKeptString = 64 * 1024;

    // Where a string left out stands in the line: its contents, between the quotes.
    struct Span
    {
        qsizetype start = 0;
        qsizetype size = 0;
    };

    CliAnswerOutline();

    // The next bytes of the line, in the order they arrived.
    void add(QByteArrayView piece);
    // The line so far, its long strings left out.
    const QByteArray &text() const { return m_text; }
    // The strings left out, in order.
    const QList<Span> &longStrings() const { return m_longStrings; }
    // The text that stands in the outline for the long string of that index.
    QString marker(qsizetype index) const;

    // A string's contents as written in JSON, decoded; nothing when they are not valid JSON
    // text (a bad escape, a raw control character, bytes that are not UTF-8).
    static std::optional<QString> decoded(QByteArrayView written);
    // The same a piece at a time, so that a long text is never held whole: `take` sees the
    // pieces in order, none of them ending inside a surrogate pair, each at most about
    // `pieceSize` characters. False when the contents are not valid JSON text; the pieces before
    // the fault have been taken then.
    static bool decodeInPieces(QByteArrayView written,
                               qsizetype pieceSize,
                               const std::function<void(QStringView)> &take);

private:
    QByteArray m_text;
    QByteArray m_markerPrefix; // unlike any text an answer holds
    QList<Span> m_longStrings;
    qsizetype m_received = 0; // bytes of the line so far
    bool m_inString = false;
    bool m_afterBackslash = false;
    bool m_leavingOut = false;
    qsizetype m_stringStart = 0; // where the open string's contents begin in m_text
    qsizetype m_stringStartInLine = 0; // and in the line
};
