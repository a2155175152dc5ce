#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>

// How the failure recognizers walk a build's output: line by line by the rules of LineBreaks (a
// carriage return and a line feed end one line), with the small text helpers each of them needs.
// Shared by BuildFailure and the recognizer of each kind, nothing else.
namespace BuildFailureLines {

struct Line
{
    QStringView text;
    // Where the line after it begins.
    qsizetype next = 0;
};

// The text after the last line end is a line too, when there is any. Copying a cursor is cheap:
// a recognizer looks ahead on a copy.
class Cursor
{
public:
    explicit Cursor(QStringView text)
        : m_text(text)
    { }

    std::optional<Line> next();
    std::optional<Line> peek() const;

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

bool isIndented(QStringView line);
// "** BUILD FAILED **", "The following build commands failed:", "Result bundle written to path:":
// the lines xcodebuild prints for the whole build, once its last step is over. The lines of the
// last step end there, though no other step begins, and none of what follows is a step's output.
// So does a line "…" alone, the mark of an output cut short: what comes after it may belong to
// any step.
bool endsSteps(QStringView line);
QString lastComponent(QStringView path);
// The text without the quotes around it, when it has a pair.
QStringView unquoted(QStringView text);
// A linker's list below its first line: the indented lines, then the linker's summary ("ld: …"
// containing `summaryWord`) when it follows. Lines beyond BuildFailure::blockLineCount are read
// but not kept; `onListed` sees the indented lines kept.
QList<QStringView> linkerList(Cursor &lines,
                              QStringView first,
                              QStringView summaryWord,
                              const std::function<void(QStringView)> &onListed);
QString joined(const QList<QStringView> &lines);
QStringList strings(const QList<QStringView> &lines);

} // namespace BuildFailureLines
