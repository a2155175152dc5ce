#pragma once

#include "Models/BuildDiagnostic.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// What a line of build output is, in one place: the panel's diagnostics, the log readers' counts
// and error lines, and the failure headline all ask here, so they cannot disagree about a line.
// The three rules differ on purpose and each keeps its own meaning:
//
// - a diagnostic is a compiler error or warning with its location, in the two exact shapes the
//   progress panels list and open in Xcode;
// - the log readers look for words: a line that mentions "error:" or "warning:" in any letter
//   case counts, and an error line is any line that tells of a failure ("error:", " failed",
//   "timed out"), noise of test harnesses included;
// - the headline is the one line an agent or a person acts on: the first error of the compiler
//   or of a build tool, never a line of noise that merely mentions a failure. What spreads over
//   several lines (a linker's symbols, a failed step's output) is BuildFailure's to find.
namespace BuildOutputLines {

// "path:line[:column]: error|warning: message" or "error|warning: message", lower-case words, the
// whole line after trimming horizontal white space. None for anything else.
std::optional<BuildDiagnostic> diagnostic(QStringView line);

// Contains "error:", ignoring case.
bool mentionsError(QStringView piece);
// Contains "warning:", ignoring case.
bool mentionsWarning(QStringView piece);
// The text ends with "error" or "warning" in any letter case: a colon right after it makes the
// piece mention one. For counting a piece that arrives in parts.
bool endsWithErrorWord(QStringView text);
bool endsWithWarningWord(QStringView text);
// The errors-only filter: contains "error:", " failed" or "timed out", or starts with "failed",
// ignoring case.
bool tellsOfFailure(QStringView piece);
// The same for a piece in UTF-8, without decoding it.
bool tellsOfFailure(QByteArrayView utf8Piece);

// The line as a failure headline when it is an error of the compiler or of a build tool:
// - an error diagnostic: "View.swift:42:17: message", or its message alone without a file;
// - "path:line[:column]: fatal error: message" and "fatal error: message", shown the same way;
// - the same with "Fatal error:" in any other letter case (a test or a Swift runtime trap):
//   "Tests.swift:63: Fatal error: message", the words kept;
// - "path: error: message" whose location is not a line and column (a project, a package
//   target): "App.xcodeproj: message";
// - "tool: error: message" ("xcodebuild", "clang", "ld"): the message alone;
// - "Code Sign error: message": the message alone;
// - a signing or provisioning line that says no "error:" ("No profile matching 'App' found: …",
//   "No signing certificate … found: …", "Provisioning profile "X" doesn't include …") and
//   "Could not resolve package dependencies:": the line itself.
// The word "error:" is dropped; a headline longer than headlineCharacterCount is cut and ends in
// "…". None for every other line, warnings and notes included.
std::optional<QString> headline(QStringView line);
// The same, never cut: for a headline that goes on with the lines after it.
std::optional<QString> uncutHeadline(QStringView line);
// The headline is about code signing or provisioning: what a development team or a profile
// would mend.
bool isAboutSigning(QStringView headline);
// A headline of at most headlineCharacterCount characters, "…" after the last whole word.
QString cutHeadline(const QString &text);

inline constexpr qsizetype headlineCharacterCount = 500;

} // namespace BuildOutputLines
