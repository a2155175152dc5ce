#include "BuildFailureCrash.h"

#include "Models/BuildOutputLines.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &framePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\d+\.\s+(?<frame>\S.*)$)"));
    return pattern;
}

const QRegularExpression &locationPattern()
{
    static const QRegularExpression pattern(
            QStringLiteral(R"((?<path>/[^\s:"'()\[\]]+):(?<line>\d+)(?::(?<column>\d+))?)"));
    return pattern;
}

const QRegularExpression &sourceFilePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"re(source_file "(?<path>[^"]+)")re"));
    return pattern;
}

// A frame longer than this is a command line or a quoted expression, not worth a line of its
// own; it is left out of the block, and so is no place of the crash.
constexpr qsizetype longestFrame = 400;

// "View.swift:12:5" of the first frame that names a line, else the file a frame works on.
std::optional<QString> crashPlace(const QList<QStringView> &frames)
{
    std::optional<QString> file;
    for (const QStringView frame : frames) {
        const QRegularExpressionMatch located = locationPattern().match(frame);
        if (located.hasMatch()) {
            QString place = BuildFailureLines::lastComponent(located.capturedView(u"path"))
                    + QLatin1Char(':') + located.captured(u"line");
            if (located.hasCaptured(u"column"))
                place += QLatin1Char(':') + located.captured(u"column");
            return place;
        }
        const QRegularExpressionMatch source = sourceFilePattern().match(frame);
        if (!file && source.hasMatch())
            file = BuildFailureLines::lastComponent(source.capturedView(u"path"));
    }
    return file;
}

} // namespace

namespace BuildFailureCrash {

bool begins(QStringView trimmed)
{
    return trimmed == u"Stack dump:";
}

BuildFailure read(BuildFailureLines::Cursor &lines)
{
    QList<QStringView> frames;
    while (const std::optional<BuildFailureLines::Line> line = lines.peek()) {
        const QRegularExpressionMatch frame = framePattern().match(line->text.trimmed());
        if (!frame.hasMatch())
            break;
        lines.next();
        if (frame.capturedView(u"frame").startsWith(u"Program arguments:")
            || line->text.size() > longestFrame || frames.size() >= BuildFailure::blockLineCount)
            continue;
        frames.append(line->text);
    }
    const std::optional<QString> place = crashPlace(frames);

    BuildFailure failure;
    failure.kind = BuildFailure::Kind::compilerCrash;
    failure.headline = BuildOutputLines::cutHeadline(
            place ? QStringLiteral("The compiler crashed while working on ") + *place
                  : QStringLiteral("The compiler crashed."));
    failure.block = BuildFailureLines::strings(frames);
    failure.excerpt = BuildFailureLines::joined(QList<QStringView>{u"Stack dump:"} + frames);
    return failure;
}

} // namespace BuildFailureCrash
