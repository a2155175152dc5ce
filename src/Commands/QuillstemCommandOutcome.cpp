/*
 * Maps the three outcomes to their wire words and back, converts the runner's outcome, and hashes
 * by the word. commandOutcomeFromWireText tries each case's word in turn, so the switch in
 * toWireText is the one place the words are spelled out.
 */
#include "QuillstemCommandOutcome.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString toWireText(QuillstemCommandOutcome outcome)
{
    switch (outcome) {
    case QuillstemCommandOutcome::succeeded:
        return u"succeeded"_s;
    case QuillstemCommandOutcome::stopped:
        return u"stopped"_s;
    case QuillstemCommandOutcome::failed:
        return u"failed"_s;
    }
    // Reached only for a value outside the three cases; the empty word it gives matches no text on
    // the way back.
    return {};
}

std::optional<QuillstemCommandOutcome> commandOutcomeFromWireText(QStringView text)
{
    for (const auto outcome : {QuillstemCommandOutcome::succeeded,
                               QuillstemCommandOutcome::stopped,
                               QuillstemCommandOutcome::failed}) {
        if (toWireText(outcome) == text)
            return outcome;
    }
    return std::nullopt;
}

QuillstemCommandOutcome toCommandOutcome(RunnerOperationOutcome outcome)
{
    switch (outcome) {
    case RunnerOperationOutcome::succeeded:
        return QuillstemCommandOutcome::succeeded;
    case RunnerOperationOutcome::stopped:
        return QuillstemCommandOutcome::stopped;
    case RunnerOperationOutcome::failed:
        return QuillstemCommandOutcome::failed;
    }
    // A value outside the runner's three cases is reported as failed.
    return QuillstemCommandOutcome::failed;
}

size_t qHash(QuillstemCommandOutcome outcome, size_t seed) noexcept
{
    return qHash(toWireText(outcome), seed);
}
