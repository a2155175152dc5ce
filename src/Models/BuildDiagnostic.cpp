/*
 * Builds on parsed compiler diagnostics: parsing goes to BuildOutputLines, and this file adds the
 * location text, the equality and hashing that leave out id, and the wire text for the kind.
 */
#include "BuildDiagnostic.h"

#include "Models/BuildOutputLines.h"
#include "Models/PathText.h"
#include "Models/ValueHashing.h"

std::optional<BuildDiagnostic> BuildDiagnostic::parse(QStringView line)
{
    return BuildOutputLines::diagnostic(line);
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
    // Hashes the same fields that operator== compares, leaving out id, so equal diagnostics hash
    // alike.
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
    // Reached only for a value outside the two cases.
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
