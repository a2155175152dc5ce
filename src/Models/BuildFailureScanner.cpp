#include "BuildFailureScanner.h"

#include "Models/BuildFailureCrash.h"
#include "Models/BuildFailureDuplicateSymbol.h"
#include "Models/BuildFailureLine.h"
#include "Models/BuildFailureLines.h"
#include "Models/BuildFailureMissingSymbol.h"
#include "Models/BuildFailureStep.h"
#include "Models/BuildOutputLines.h"

#include <QList>

namespace {

using BuildFailureLines::Cursor;
using BuildFailureLines::Line;

// A failure that this line begins, other than a step's summary; the cursor is then past the
// lines it was read from.
std::optional<BuildFailure> recognizedAt(QStringView line, Cursor &lines)
{
    const QStringView trimmed = line.trimmed();
    if (BuildFailureCrash::begins(trimmed))
        return BuildFailureCrash::read(lines);
    const QStringView linker = trimmed.startsWith(u"ld: ") ? trimmed.sliced(4) : trimmed;
    if (BuildFailureMissingSymbol::begins(linker))
        return BuildFailureMissingSymbol::read(lines, line, linker);
    if (BuildFailureDuplicateSymbol::begins(linker))
        return BuildFailureDuplicateSymbol::read(lines, line, linker);
    if (std::optional<QString> headline = BuildOutputLines::uncutHeadline(line))
        return BuildFailureLine::read(lines, line, *headline);
    return std::nullopt;
}

bool isDriverSummary(const BuildFailure &failure)
{
    return failure.kind == BuildFailure::Kind::error
            && BuildFailureLine::isDriverSummary(failure.headline);
}

// A step's header begins the lines of that step. A signing check names its target as a header
// does, and is a failure all the same.
bool beginsStep(QStringView line)
{
    return BuildFailureStep::isHeader(line) && !BuildOutputLines::uncutHeadline(line);
}

// The lines of one step, from its header to the next one, or those before the first header.
// A step's summary ("Command SwiftCompile failed with a nonzero exit code") and a compiler
// driver's ("linker command failed with exit code 1") only say that something broke, and real
// logs print them before the lines that tell what as often as after: what explains them is
// looked for among all the lines of their step.
struct StepBlock
{
    std::optional<BuildFailureStep> step;
    // The step's summary was read: later lines are no output of a step still running.
    bool stepFailed = false;
    // The first failure of the block that tells what broke by itself.
    std::optional<BuildFailure> explanation;
    // The first driver's summary of the block.
    std::optional<BuildFailure> driverSummary;
    // The block's lines after the point looked ahead from hold no explanation.
    bool nothingAhead = false;
    // The output the step printed after its summary, as far as it was looked ahead.
    QList<QStringView> laterOutput;
};

// Steps whose lines ended, newest last: a summary can come right after its step's lines.
constexpr qsizetype keptStepCount = 16;

class FailureScanner
{
public:
    explicit FailureScanner(QStringView output)
        : m_lines(output)
    { }

    std::optional<BuildFailure> next()
    {
        while (const std::optional<Line> line = m_lines.next()) {
            if (std::optional<BuildFailure> found = failureAt(line->text))
                return found;
        }
        return std::nullopt;
    }

private:
    std::optional<BuildFailure> failureAt(QStringView line)
    {
        if (beginsStep(line)) {
            beginBlock(BuildFailureStep::startingAt(line));
            return std::nullopt;
        }
        if (BuildFailureLines::endsSteps(line)) {
            beginBlock(std::nullopt);
            return std::nullopt;
        }
        if (const std::optional<QStringView> word = BuildFailureStep::failedWord(line.trimmed()))
            return stepFailure(line, *word);
        if (std::optional<BuildFailure> found = recognizedAt(line, m_lines)) {
            if (!isDriverSummary(*found)) {
                if (!m_block.explanation)
                    m_block.explanation = found;
                return found;
            }
            if (!m_block.driverSummary)
                m_block.driverSummary = found;
            return explanationOfBlock().value_or(*std::move(found));
        }
        if (m_block.step && !m_block.stepFailed)
            m_block.step->add(line);
        return std::nullopt;
    }

    void beginBlock(std::optional<BuildFailureStep> step)
    {
        if (m_block.step) {
            m_earlierSteps.append(std::move(m_block));
            if (m_earlierSteps.size() > keptStepCount)
                m_earlierSteps.removeFirst();
        }
        m_block = StepBlock{std::move(step), false, {}, {}, false, {}};
    }

    // What explains a summary read in the current block: a failure of its lines before the
    // summary, else one after it.
    std::optional<BuildFailure> explanationOfBlock()
    {
        if (m_block.explanation)
            return m_block.explanation;
        if (!m_block.nothingAhead)
            lookAhead();
        return m_block.explanation;
    }

    // Reads the rest of the block on a copy of the cursor: the main walk meets its lines again.
    void lookAhead()
    {
        Cursor lines = m_lines;
        while (const std::optional<Line> line = lines.peek()) {
            if (beginsStep(line->text) || BuildFailureLines::endsSteps(line->text))
                break;
            lines.next();
            if (BuildFailureStep::failedWord(line->text.trimmed()))
                continue;
            if (std::optional<BuildFailure> found = recognizedAt(line->text, lines)) {
                if (!isDriverSummary(*found)) {
                    m_block.explanation = std::move(found);
                    return;
                }
                if (!m_block.driverSummary)
                    m_block.driverSummary = std::move(found);
                continue;
            }
            if (line->text.trimmed().isEmpty())
                continue;
            m_block.laterOutput.append(line->text);
            if (m_block.laterOutput.size() > BuildFailure::blockLineCount)
                m_block.laterOutput.removeFirst();
        }
        m_block.nothingAhead = true;
    }

    std::optional<BuildFailure> stepFailure(QStringView line, QStringView word)
    {
        if (!m_block.step || !m_block.step->isNamedBy(word)) {
            for (qsizetype i = m_earlierSteps.size() - 1; i >= 0; --i) {
                const StepBlock &earlier = m_earlierSteps.at(i);
                if (!earlier.step->isNamedBy(word))
                    continue;
                if (earlier.explanation)
                    return earlier.explanation;
                if (earlier.driverSummary)
                    return earlier.driverSummary;
                return BuildFailureStep::failure(&*earlier.step, line, word);
            }
        }
        // Its own step's lines, or, when its step is not there (the log's beginning was cut),
        // the lines around it.
        if (std::optional<BuildFailure> explained = explanationOfBlock())
            return explained;
        if (m_block.driverSummary)
            return m_block.driverSummary;
        const bool isItsStep = m_block.step && m_block.step->isNamedBy(word);
        if (!isItsStep)
            return BuildFailureStep::failure(nullptr, line, word);
        m_block.stepFailed = true;
        return BuildFailureStep::failure(&*m_block.step, line, word, m_block.laterOutput);
    }

    Cursor m_lines;
    StepBlock m_block;
    QList<StepBlock> m_earlierSteps;
};

} // namespace

namespace BuildFailureScanner {

std::optional<BuildFailure> first(QStringView output)
{
    return FailureScanner(output).next();
}

std::optional<BuildFailure> withHeadline(QStringView output, QStringView headline)
{
    FailureScanner scanner(output);
    while (std::optional<BuildFailure> found = scanner.next()) {
        if (found->headline == headline)
            return found;
    }
    return std::nullopt;
}

} // namespace BuildFailureScanner
