#include "BuildOutputLines.h"

#include "Models/PathText.h"
#include "Models/ShortenedText.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Every pattern must cover the whole trimmed line. "(*ANY)" keeps "." from matching any of the
// Unicode line breaks, not only the line feed, and Unicode properties give "\d" and "\s" their
// full meaning; a line number in other digits then matches and reads as absent.
QRegularExpression wholeLinePattern(const QString &pattern)
{
    QRegularExpression expression(QStringLiteral("(*ANY)\\A(?:") + pattern + QStringLiteral(")\\z"),
                                  QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

const QRegularExpression &locatedPattern()
{
    static const QRegularExpression pattern = wholeLinePattern(QStringLiteral(
            R"(^(?<path>[^\s].*?):(?<line>\d+):(?:(?<column>\d+):)?\s+(?<kind>error|warning):\s+(?<message>.+)$)"));
    return pattern;
}

const QRegularExpression &barePattern()
{
    static const QRegularExpression pattern
            = wholeLinePattern(QStringLiteral(R"(^(?<kind>error|warning):\s+(?<message>.+)$)"));
    return pattern;
}

// clang's "fatal error:", located as a diagnostic is or bare; in another letter case it is a
// trap of the Swift runtime or of a test ("Fatal error:").
const QRegularExpression &fatalPattern()
{
    static const QRegularExpression pattern = wholeLinePattern(QStringLiteral(
            R"(^(?:(?<path>[^\s].*?):(?<line>\d+):(?:(?<column>\d+):)?\s+)?(?<word>(?i:fatal error)):\s+(?<message>.+)$)"));
    return pattern;
}

// Lines of the signing and provisioning checks and of package resolution that say what is wrong
// without the word "error:".
const QRegularExpression &plainFailurePattern()
{
    static const QRegularExpression pattern = wholeLinePattern(QStringLiteral(
            R"(^(?:No profiles? .*(?:matching|found).*)"
            R"(|No signing certificate ".*" found.*)"
            R"(|No Account for Team .+)"
            R"(|Provisioning profile ".*" (?:doesn't|does not|is not|isn't|has|was|expired|cannot|can't) .+)"
            R"(|Signing for ".*" requires a development team.*)"
            R"(|Code signing is required for product type .+)"
            R"(|Could not resolve package dependencies:.*)$)"));
    return pattern;
}

// Where signing is what needs mending.
const QRegularExpression &signingPattern()
{
    static const QRegularExpression pattern(
            QStringLiteral(
                    R"(code ?sign|signing|provision|profile|certificate|development team|Account for Team)"),
            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The beginnings of the lines plainFailurePattern() takes: most lines of a build leave here.
bool mayBePlainFailure(QStringView trimmed)
{
    static const QLatin1StringView beginnings[] = {
            QLatin1StringView("No "),
            QLatin1StringView("Provisioning profile \""),
            QLatin1StringView("Signing for \""),
            QLatin1StringView("Code signing is required"),
            QLatin1StringView("Could not resolve package dependencies:"),
    };
    return std::any_of(std::begin(beginnings), std::end(beginnings), [trimmed](auto beginning) {
        return trimmed.startsWith(beginning);
    });
}

// What names itself before ": error:": a tool, a project, a package target. The shortest such
// beginning, so the message keeps any later "error:".
const QRegularExpression &sourcePattern()
{
    static const QRegularExpression pattern = wholeLinePattern(
            QStringLiteral(R"(^(?<source>[^\s].*?):\s+error:\s+(?<message>.+)$)"));
    return pattern;
}

const QRegularExpression &codeSignPattern()
{
    static const QRegularExpression pattern
            = wholeLinePattern(QStringLiteral(R"(^Code Sign error:\s+(?<message>.+)$)"));
    return pattern;
}

// A command's name as a tool prints it before its errors.
const QRegularExpression &toolNamePattern()
{
    static const QRegularExpression pattern
            = wholeLinePattern(QStringLiteral(R"([A-Za-z][A-Za-z0-9_+-]*)"));
    return pattern;
}

// Spaces, tabs and the other space separators; line breaks are not expected inside a line.
bool isHorizontalSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || u == u'\t';
    return c.category() == QChar::Separator_Space;
}

QStringView trimmedHorizontally(QStringView text)
{
    while (!text.isEmpty() && isHorizontalSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isHorizontalSpace(text.back()))
        text.chop(1);
    return text;
}

bool endsWithAt(QStringView text, qsizetype end, QStringView word)
{
    return end >= word.size() && text.sliced(end - word.size(), word.size()) == word;
}

// Every diagnostic has "error:" or "warning:" in it, in lower case. The colon search is vectorised,
// and colons are rare in compile lines, so most lines leave here after one pass.
bool hasLowerCaseWordBeforeAColon(QStringView text)
{
    for (qsizetype colon = text.indexOf(u':'); colon >= 0; colon = text.indexOf(u':', colon + 1)) {
        if (endsWithAt(text, colon, u"error") || endsWithAt(text, colon, u"warning"))
            return true;
    }
    return false;
}

std::optional<qint64> decimal(QStringView digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

BuildDiagnostic diagnosticFrom(const QRegularExpressionMatch &match, BuildDiagnostic::Kind kind)
{
    BuildDiagnostic diagnostic;
    diagnostic.id = QUuid::createUuid();
    diagnostic.kind = kind;
    diagnostic.message = trimmedHorizontally(match.capturedView(u"message")).toString();
    if (match.hasCaptured(u"path")) {
        diagnostic.filePath = match.captured(u"path");
        diagnostic.line = decimal(match.capturedView(u"line"));
        if (match.hasCaptured(u"column"))
            diagnostic.column = decimal(match.capturedView(u"column"));
    }
    return diagnostic;
}

BuildDiagnostic::Kind kindOf(const QRegularExpressionMatch &match)
{
    return match.capturedView(u"kind") == u"warning" ? BuildDiagnostic::Kind::warning
                                                     : BuildDiagnostic::Kind::error;
}

QString locatedText(const BuildDiagnostic &diagnostic)
{
    if (const std::optional<QString> location = diagnostic.locationDescription())
        return *location + QStringLiteral(": ") + diagnostic.message;
    return diagnostic.message;
}

// The needles are lower-case ASCII; a text character matches its own letter or that letter's
// capital. No other character folds to any of the letters searched for: the log readers ignore
// case the way QString does, and this gives the same answers at memchr speed.
template<typename Char>
bool matchesFolded(const Char *text, QLatin1StringView lowerNeedle)
{
    for (qsizetype i = 0; i < lowerNeedle.size(); ++i) {
        const char16_t wanted = char16_t(lowerNeedle[i].unicode());
        const char16_t c = char16_t(text[i]);
        if (c != wanted && !(wanted >= u'a' && wanted <= u'z' && c == wanted - 0x20))
            return false;
    }
    return true;
}

bool endsWithFolded(QStringView text, QLatin1StringView word)
{
    return text.size() >= word.size()
            && matchesFolded(text.utf16() + text.size() - word.size(), word);
}

const QLatin1StringView errorWord("error");
const QLatin1StringView warningWord("warning");

bool hasWordBeforeAColon(QStringView piece, QLatin1StringView word)
{
    for (qsizetype colon = piece.indexOf(u':'); colon >= 0;
         colon = piece.indexOf(u':', colon + 1)) {
        if (endsWithFolded(piece.first(colon), word))
            return true;
    }
    return false;
}

// The errors-only test over UTF-16 units or UTF-8 bytes alike: every character it looks for is
// ASCII, and neither form has an ASCII unit or byte inside another character, so both give the
// same answer for the same text.
template<typename Char>
bool failureIn(const Char *text, qsizetype size)
{
    static const QLatin1StringView failed("failed");
    static const QLatin1StringView timedOut("timed out");
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = char16_t(text[i]);
        if (c == u':' && i >= errorWord.size()
            && matchesFolded(text + i - errorWord.size(), errorWord))
            return true;
        // Only "F" and "f" give "f" here, only "T" and "t" give "t".
        const char16_t folded = c | 0x20;
        if (folded == u'f' && size - i >= failed.size() && (i == 0 || text[i - 1] == ' ')
            && matchesFolded(text + i, failed))
            return true;
        if (folded == u't' && size - i >= timedOut.size() && matchesFolded(text + i, timedOut))
            return true;
    }
    return false;
}

std::optional<QString> rawHeadline(QStringView trimmed)
{
    if (mayBePlainFailure(trimmed) && plainFailurePattern().match(trimmed).hasMatch())
        return trimmed.toString();
    if (!BuildOutputLines::mentionsError(trimmed))
        return std::nullopt;
    if (const std::optional<BuildDiagnostic> found = BuildOutputLines::diagnostic(trimmed))
        return found->kind == BuildDiagnostic::Kind::error ? std::optional(locatedText(*found))
                                                           : std::nullopt;
    if (const QRegularExpressionMatch fatal = fatalPattern().match(trimmed); fatal.hasMatch()) {
        BuildDiagnostic located = diagnosticFrom(fatal, BuildDiagnostic::Kind::error);
        // clang's own words go, as "error:" does; a trap keeps them, they say what it was.
        if (fatal.capturedView(u"word") != u"fatal error")
            located.message = fatal.captured(u"word") + QStringLiteral(": ") + located.message;
        return locatedText(located);
    }
    if (const QRegularExpressionMatch signing = codeSignPattern().match(trimmed);
        signing.hasMatch())
        return trimmedHorizontally(signing.capturedView(u"message")).toString();
    const QRegularExpressionMatch sourced = sourcePattern().match(trimmed);
    if (!sourced.hasMatch())
        return std::nullopt;
    const QStringView source = sourced.capturedView(u"source");
    const QString message = trimmedHorizontally(sourced.capturedView(u"message")).toString();
    if (source == u"note" || source == u"warning")
        return std::nullopt;
    if (toolNamePattern().match(source).hasMatch())
        return message;
    // A file, a project or a package target names a path; any other words before the colon
    // are someone's prose that happens to say "error:".
    if (!source.contains(u'/') && !source.contains(u'.'))
        return std::nullopt;
    return PathText::lastPathComponent(source).toString() + QStringLiteral(": ") + message;
}

} // namespace

namespace BuildOutputLines {

std::optional<BuildDiagnostic> diagnostic(QStringView line)
{
    if (!hasLowerCaseWordBeforeAColon(line))
        return std::nullopt;
    const QStringView trimmed = trimmedHorizontally(line);
    if (trimmed.isEmpty())
        return std::nullopt;

    // A failure inside the matcher reports no match, which is what it should count as.
    if (const QRegularExpressionMatch located = locatedPattern().match(trimmed); located.hasMatch())
        return diagnosticFrom(located, kindOf(located));
    if (const QRegularExpressionMatch bare = barePattern().match(trimmed); bare.hasMatch())
        return diagnosticFrom(bare, kindOf(bare));
    return std::nullopt;
}

bool mentionsError(QStringView piece)
{
    return hasWordBeforeAColon(piece, errorWord);
}

bool mentionsWarning(QStringView piece)
{
    return hasWordBeforeAColon(piece, warningWord);
}

bool endsWithErrorWord(QStringView text)
{
    return endsWithFolded(text, errorWord);
}

bool endsWithWarningWord(QStringView text)
{
    return endsWithFolded(text, warningWord);
}

bool tellsOfFailure(QStringView piece)
{
    return failureIn(piece.utf16(), piece.size());
}

bool tellsOfFailure(QByteArrayView utf8Piece)
{
    return failureIn(reinterpret_cast<const unsigned char *>(utf8Piece.data()), utf8Piece.size());
}

std::optional<QString> uncutHeadline(QStringView line)
{
    std::optional<QString> text = rawHeadline(trimmedHorizontally(line));
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> headline(QStringView line)
{
    const std::optional<QString> text = uncutHeadline(line);
    return text ? std::optional(cutHeadline(*text)) : std::nullopt;
}

bool isAboutSigning(QStringView headline)
{
    return signingPattern().match(headline).hasMatch();
}

QString cutHeadline(const QString &text)
{
    return ShortenedText::shortened(text, headlineCharacterCount);
}

} // namespace BuildOutputLines
