#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

// One compiler error or warning found in a line of build output.
struct BuildDiagnostic
{
    enum class Kind { warning, error };

    // Fresh for every parse; only tells list rows apart. Equality and hashing ignore it, so the
    // same line parsed twice gives two equal diagnostics.
    QUuid id;
    Kind kind = Kind::error;
    QString message;
    // As the tool wrote it: absolute or relative, never standardized.
    std::optional<QString> filePath;
    // Absent when the line names none, or names one too large to read.
    std::optional<qint64> line;
    std::optional<qint64> column;

    // Recognises "path:line[:column]: error|warning: message" and "error|warning: message" in
    // one line of output without its terminator (BuildOutputLines holds the rule beside the
    // other rules of build output). Runs on every line of every build: lines that cannot match
    // are turned away without allocating.
    static std::optional<BuildDiagnostic> parse(QStringView line);

    // "View.swift:42:17": the file name, then the line and the column when known. None without
    // a file; a column without a line is not shown.
    std::optional<QString> locationDescription() const;

    bool operator==(const BuildDiagnostic &other) const;
};

size_t qHash(const BuildDiagnostic &diagnostic, size_t seed = 0) noexcept;

QString toWireText(BuildDiagnostic::Kind kind);
std::optional<BuildDiagnostic::Kind> parseBuildDiagnosticKind(QStringView text);
