#include "BuildDiagnostic.h"

#include "Models/PathText.h"
#include "Models/ValueHashing.h"

#include <QRegularExpression>

namespace {

// Both patterns must cover the whole trimmed line. "(*ANY)" keeps "." from matching any of the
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

// Every diagnostic has "error:" or "warning:" in it. The colon search is vectorised, and colons
// are rare in compile lines, so most lines leave here after one pass.
bool mayHoldDiagnostic(QStringView text)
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

BuildDiagnostic diagnosticFrom(const QRegularExpressionMatch &match)
{
    BuildDiagnostic diagnostic;
    diagnostic.id = QUuid::createUuid();
    diagnostic.kind = match.capturedView(u"kind") == u"warning" ? BuildDiagnostic::Kind::warning
                                                                : BuildDiagnostic::Kind::error;
    diagnostic.message = trimmedHorizontally(match.capturedView(u"message")).toString();
    return diagnostic;
}

} // namespace

std::optional<BuildDiagnostic> BuildDiagnostic::parse(QStringView line)
{
    if (!mayHoldDiagnostic(line))
        return std::nullopt;
    const QStringView trimmed = trimmedHorizontally(line);
    if (trimmed.isEmpty())
        return std::nullopt;

    // A failure inside the matcher reports no match, which is what it should count as.
    const QRegularExpressionMatch located = locatedPattern().match(trimmed);
    if (located.hasMatch()) {
        BuildDiagnostic diagnostic = diagnosticFrom(located);
        diagnostic.filePath = located.captured(u"path");
        diagnostic.line = decimal(located.capturedView(u"line"));
        if (located.hasCaptured(u"column"))
            diagnostic.column = decimal(located.capturedView(u"column"));
        return diagnostic;
    }

    const QRegularExpressionMatch bare = barePattern().match(trimmed);
    if (bare.hasMatch())
        return diagnosticFrom(bare);
    return std::nullopt;
}

std::optional<QString> BuildDiagnostic::locationDescription() const
{
    if (!filePath)
        return std::nullopt;
    QString description = PathText::lastPathComponent(*filePath).toString();
    if (line) {
        description += u':' + QString::number(*line);
        if (column)
            description += u':' + QString::number(*column);
    }
    return description;
}

bool BuildDiagnostic::operator==(const BuildDiagnostic &other) const
{
    return kind == other.kind && message == other.message && filePath == other.filePath
            && line == other.line && column == other.column;
}

size_t qHash(const BuildDiagnostic &diagnostic, size_t seed) noexcept
{
    size_t result = qHashMulti(seed, static_cast<int>(diagnostic.kind), diagnostic.message);
    result = ValueHashing::hashOptional(diagnostic.filePath, result);
    result = ValueHashing::hashOptional(diagnostic.line, result);
    return ValueHashing::hashOptional(diagnostic.column, result);
}

QString toWireText(BuildDiagnostic::Kind kind)
{
    switch (kind) {
    case BuildDiagnostic::Kind::warning:
        return QStringLiteral("warning");
    case BuildDiagnostic::Kind::error:
        return QStringLiteral("error");
    }
    return {};
}

std::optional<BuildDiagnostic::Kind> parseBuildDiagnosticKind(QStringView text)
{
    if (text == u"warning")
        return BuildDiagnostic::Kind::warning;
    if (text == u"error")
        return BuildDiagnostic::Kind::error;
    return std::nullopt;
}
