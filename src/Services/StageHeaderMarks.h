#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Output of a tool or of the launched app goes into the run log as it came, but a line of it
// that reads exactly as a stage header ("=== Quillstem stage: build ===") would stage the log:
// the stage filter, the summary's stages and the counts per stage would follow it. Such a line
// gets a mark before it when it is logged, and every other byte stays as it came; only the
// headers Quillstem writes itself stage the log.
//
// Output arrives in pieces cut anywhere, so the start of a line that may still become a header
// is held back until its line ends or Quillstem writes a line of its own after it.
class StageHeaderMarks
{
public:
    // What goes before a marked line.
    static QString mark() { return QStringLiteral("[output] "); }
    // A line longer than this that began as a header is marked without waiting for its end.
    static constexpr qsizetype longestHeldLine = 64 * 1024;

    // The piece as it goes into the log now; none when that is the piece as it came (most pieces:
    // no line of them begins with "="). `logEndsLine`: the log is empty or ends with a line feed,
    // so that the piece begins a line unless something is held.
    std::optional<QString> pass(QStringView piece, bool logEndsLine);
    bool isHolding() const { return !m_held.isEmpty(); }
    // What is held, as it goes into the log when a line of Quillstem's own follows it.
    QString release();
    void reset() { m_held.clear(); }

    // A text of Quillstem's own that quotes output (a failure's description), every line of it
    // that reads as a stage header marked.
    static QString marked(QStringView text);
    // A line of the log as the tool or the app wrote it: without its mark, when it has one.
    static QStringView unmarked(QStringView line);

private:
    QString m_held;
};
