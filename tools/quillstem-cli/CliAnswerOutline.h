#pragma once

#include <QByteArray>
#include <QByteArrayView>

// An answer line read as it passes through (under --json), kept small: every byte of it except
// the contents of long strings, which are emptied. What it keeps is still the answer's JSON, so
// the envelope (whether it worked, the error's code) can be read from it without holding the
// whole line; a log's text of a hundred megabytes costs nothing here.
class CliAnswerOutline
{
public:
    // Strings longer than this many bytes, as written in JSON, are emptied.
    static constexpr qsizetype longestKeptString = 64 * 1024;

    // The next bytes of the line, in the order they arrived.
    void add(QByteArrayView piece);
    // The line so far, its long strings emptied.
    const QByteArray &text() const { return m_text; }

private:
    QByteArray m_text;
    bool m_inString = false;
    bool m_afterBackslash = false;
    bool m_emptying = false;
    qsizetype m_stringStart = 0; // where the open string's contents begin in m_text
};
