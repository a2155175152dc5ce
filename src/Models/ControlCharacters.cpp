/*
 * Gives the escaped forms of a text: each function first asks contains and returns an unchanged
 * copy when the text has no control. Otherwise spelledOut walks the code units and either keeps
 * each one or appends its spelled-out form. The keeps predicate, given an index, chooses which
 * controls stay.
 */
#include "ControlCharacters.h"

#include <algorithm>

namespace ControlCharacters {

namespace {

void appendSpelledOut(QString &result, QChar c)
{
    switch (c.unicode()) {
    case u'\n':
        result.append(QLatin1String("\\n"));
        break;
    case u'\r':
        result.append(QLatin1String("\\r"));
        break;
    case u'\t':
        result.append(QLatin1String("\\t"));
        break;
    default:
        result.append(QStringLiteral("\\u{%1}").arg(
                QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'))));
        break;
    }
}

// `keeps` says which controls stay as they are, given the text and the index of one.
template<typename Keeps>
QString spelledOut(QStringView text, Keeps keeps)
{
    QString result;
    // Eight extra units fit a few escapes; more make the string grow.
    result.reserve(text.size() + 8);
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text.at(index);
        if (!isControl(c.unicode()) || keeps(index))
            result.append(c);
        else
            appendSpelledOut(result, c);
    }
    return result;
}

} // namespace

bool contains(QStringView text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return isControl(c.unicode()); });
}

QString escaped(QStringView text)
{
    if (!contains(text))
        return text.toString();
    return spelledOut(text, [](qsizetype) { return false; });
}

QString escapedKeepingLines(QStringView text)
{
    if (!contains(text))
        return text.toString();
    return spelledOut(text, [text](qsizetype index) {
        const char16_t c = text.at(index).unicode();
        // "\r\n" keeps both units, but a carriage return alone or at the end becomes "\r"; the
        // bounds check stops a read past the text.
        return c == u'\n' || c == u'\t'
                || (c == u'\r' && index + 1 < text.size() && text.at(index + 1) == u'\n');
    });
}

} // namespace ControlCharacters
