/*
 * Parses the text form of property lists into QVariant values with a recursive-descent Parser that
 * advances one position through a byte array. Dictionaries become QVariantMap, arrays
 * QVariantList, hex data QByteArray, and quoted texts and bare words QString. Each failure becomes
 * a message carrying the offset where parsing stopped. skipBlanks cannot return an error, so it
 * records an unclosed comment in m_error and jumps to the end, and callers test that field after
 * skipping.
 */
#include "TextPropertyList.h"

#include <QVariantList>
#include <QVariantMap>

namespace {

// Gives 0 to 15 for a hex digit and -1 otherwise; callers use -1 as the not-a-digit test.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

using TextPropertyList::maximumDepth;

class Parser
{
public:
    // Holds only a reference, so the byte array must outlive the parser; parse() uses it within
    // one call.
    explicit Parser(const QByteArray &text)
        : m_text(text)
    { }

    std::expected<QVariant, QString> document()
    {
        // A UTF-8 byte order mark at the start is skipped.
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_position = 3;
        skipBlanks();
        if (atEnd())
            return fail(QStringLiteral("the text holds no value"));
        auto value = parseValue(0);
        if (!value)
            return value;
        skipBlanks();
        // An unclosed comment after the value surfaces here, since skipBlanks only records it.
        if (!m_error.isEmpty())
            return fail(m_error);
        if (!atEnd())
            return fail(QStringLiteral("unexpected text after the value"));
        return value;
    }

private:
    bool atEnd() const { return m_position >= m_text.size(); }
    // Gives '\0' at the end, which matches no tested character, so callers fall through to their
    // end-of-text checks.
    char peek() const { return atEnd() ? '\0' : m_text[m_position]; }

    std::unexpected<QString> fail(const QString &reason) const
    {
        // For example "a quoted text is not closed at offset 42".
        return std::unexpected(QStringLiteral("%1 at offset %2").arg(reason).arg(m_position));
    }

    void skipBlanks()
    {
        while (!atEnd()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++m_position;
            } else if (c == '/' && m_position + 1 < m_text.size()
                       && m_text[m_position + 1] == '/') {
                while (!atEnd() && peek() != '\n' && peek() != '\r')
                    ++m_position;
            } else if (c == '/' && m_position + 1 < m_text.size()
                       && m_text[m_position + 1] == '*') {
                const qsizetype close = m_text.indexOf("*/", m_position + 2);
                if (close < 0) {
                    m_error = QStringLiteral("a comment is not closed");
                    // Jumping to the end stops every loop that follows; the recorded message is
                    // what the caller reports.
                    m_position = m_text.size();
                    return;
                }
                m_position = close + 2;
            } else {
                return;
            }
        }
    }

    static bool isWordCharacter(char c)
    {
        // '/', ':', '.' and '-' count as word characters, so an unquoted /usr/bin or 1.2-3 stays
        // one word.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '_' || c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-';
    }

    std::expected<QVariant, QString> parseValue(int depth)
    {
        // Values are accepted at depths 0 to 512, so 600 nested '(' fail here before the recursion
        // grows further.
        if (depth > maximumDepth)
            return fail(QStringLiteral("the values are nested too deeply"));
        skipBlanks();
        if (!m_error.isEmpty())
            return fail(m_error);
        const char c = peek();
        if (c == '{')
            return parseDictionary(depth);
        if (c == '(')
            return parseArray(depth);
        if (c == '<')
            return parseData();
        if (c == '"' || c == '\'') {
            auto text = parseQuoted();
            if (!text)
                return std::unexpected(std::move(text.error()));
            return QVariant(std::move(*text));
        }
        if (isWordCharacter(c))
            return QVariant(parseWord());
        if (atEnd())
            return fail(QStringLiteral("the text ends where a value should be"));
        return fail(QStringLiteral("unexpected character '%1'").arg(QLatin1Char(c)));
    }

    std::expected<QVariant, QString> parseDictionary(int depth)
    {
        ++m_position; // {
        QVariantMap dictionary;
        for (;;) {
            skipBlanks();
            if (peek() == '}') {
                ++m_position;
                return QVariant(dictionary);
            }
            // Starts as an error only to have a value; each path below either assigns it or
            // returns.
            std::expected<QString, QString> key = std::unexpected(QString());
            if (peek() == '"' || peek() == '\'')
                key = parseQuoted();
            else if (isWordCharacter(peek()))
                key = parseWord();
            else
                return fail(atEnd() ? QStringLiteral("a dictionary is not closed")
                                    : QStringLiteral("a dictionary key must be a text"));
            if (!key)
                return std::unexpected(key.error());
            skipBlanks();
            if (peek() != '=')
                return fail(QStringLiteral("a dictionary key is not followed by '='"));
            ++m_position;
            auto value = parseValue(depth + 1);
            if (!value)
                return value;
            // A repeated key keeps its last value, since insert replaces.
            dictionary.insert(*key, *value);
            skipBlanks();
            // The ';' after the last entry may be left out: {a = 1} is accepted as well as {a =
            // 1;}.
            if (peek() == ';')
                ++m_position;
            else if (peek() != '}')
                return fail(QStringLiteral("a dictionary entry is not followed by ';'"));
        }
    }

    std::expected<QVariant, QString> parseArray(int depth)
    {
        ++m_position; // (
        QVariantList array;
        for (;;) {
            skipBlanks();
            if (peek() == ')') {
                ++m_position;
                return QVariant(array);
            }
            if (atEnd())
                return fail(QStringLiteral("an array is not closed"));
            auto value = parseValue(depth + 1);
            if (!value)
                return value;
            array.append(*value);
            skipBlanks();
            // A trailing ',' is accepted, since the loop then meets ')' first: (a, b,) holds two
            // items.
            if (peek() == ',')
                ++m_position;
            else if (peek() != ')')
                return fail(QStringLiteral("array items are not separated by ','"));
        }
    }

    std::expected<QVariant, QString> parseData()
    {
        ++m_position; // <
        QByteArray hex;
        for (;;) {
            // Blanks and comments may sit between digits, so <0fbd 7777> reads as eight digits.
            skipBlanks();
            if (atEnd())
                return fail(QStringLiteral("a data value is not closed"));
            const char c = peek();
            if (c == '>') {
                ++m_position;
                break;
            }
            if (hexValue(c) < 0)
                return fail(QStringLiteral(
                        "a data value holds a character that is no hexadecimal digit"));
            hex.append(c);
            ++m_position;
        }
        // An odd count is refused rather than padded: <abc> fails.
        if (hex.size() % 2 != 0)
            return fail(QStringLiteral("a data value holds an odd number of digits"));
        return QVariant(QByteArray::fromHex(hex));
    }

    QString parseWord()
    {
        const qsizetype start = m_position;
        while (!atEnd() && isWordCharacter(peek()))
            ++m_position;
        // Word characters are all ASCII, so Latin-1 decoding reproduces them exactly.
        return QString::fromLatin1(m_text.mid(start, m_position - start));
    }

    std::expected<QString, QString> parseQuoted()
    {
        const char quote = peek();
        ++m_position;
        QString result;
        // Plain bytes are gathered in runs and decoded as UTF-8 in one piece. Runs end only at an
        // ASCII quote or backslash, so a multi-byte character is never split.
        qsizetype runStart = m_position;
        const auto flushRun = [&] {
            result += QString::fromUtf8(m_text.mid(runStart, m_position - runStart));
        };
        for (;;) {
            if (atEnd())
                return fail(QStringLiteral("a quoted text is not closed"));
            const char c = peek();
            if (c == quote) {
                flushRun();
                ++m_position;
                return result;
            }
            if (c != '\\') {
                ++m_position;
                continue;
            }
            flushRun();
            ++m_position;
            if (atEnd())
                return fail(QStringLiteral("a quoted text is not closed"));
            const char escaped = peek();
            ++m_position;
            switch (escaped) {
            case 'a':
                result += QChar(0x07);
                break;
            case 'b':
                result += QChar(0x08);
                break;
            case 'f':
                result += QChar(0x0C);
                break;
            case 'n':
                result += QChar(0x0A);
                break;
            case 'r':
                result += QChar(0x0D);
                break;
            case 't':
                result += QChar(0x09);
                break;
            case 'v':
                result += QChar(0x0B);
                break;
            case 'U': {
                char16_t unit = 0;
                int digits = 0;
                while (digits < 4 && !atEnd() && hexValue(peek()) >= 0) {
                    // Up to four hex digits make one UTF-16 unit: \U00e9 gives é, and a fifth
                    // digit stays plain text.
                    unit = static_cast<char16_t>(unit * 16 + hexValue(peek()));
                    ++m_position;
                    ++digits;
                }
                if (digits == 0)
                    return fail(QStringLiteral("a \\U escape holds no hexadecimal digit"));
                result += QChar(unit);
                break;
            }
            default:
                if (escaped >= '0' && escaped <= '7') {
                    int value = escaped - '0';
                    // Up to three octal digits, cut to one byte: \777 is 511, which gives 0xFF.
                    for (int digits = 1; digits < 3 && !atEnd() && peek() >= '0' && peek() <= '7';
                         ++digits) {
                        value = value * 8 + (peek() - '0');
                        ++m_position;
                    }
                    result += QChar(static_cast<char16_t>(value & 0xFF));
                } else {
                    // \" \' \\ and any other character stand for themselves.
                    --m_position;
                    runStart = m_position;
                    ++m_position;
                    continue;
                }
            }
            // After a translated escape, the next run starts just past it.
            runStart = m_position;
        }
    }

    const QByteArray &m_text;
    qsizetype m_position = 0;
    QString m_error;
};

} // namespace

namespace TextPropertyList {

std::expected<QVariant, QString> parse(const QByteArray &utf8)
{
    // A fresh parser for each call, so no position or error carries over between documents.
    return Parser(utf8).document();
}

} // namespace TextPropertyList
