/*
 * Converts the run-progress presentation setting to and from its stored text, which is the case
 * name. Parsing compares the text against toWireText of each value from
 * allRunProgressPresentations, so parsing and writing always agree.
 */
#include "RunProgressPresentation.h"

QString toWireText(RunProgressPresentation presentation)
{
    switch (presentation) {
    case RunProgressPresentation::always:
        return QStringLiteral("always");
    case RunProgressPresentation::failureOnly:
        return QStringLiteral("failureOnly");
    case RunProgressPresentation::never:
        return QStringLiteral("never");
    }
    // Reached only for a value outside the enum's three cases; it falls back to always.
    return QStringLiteral("always");
}

std::optional<RunProgressPresentation> parseRunProgressPresentation(QStringView text)
{
    for (const RunProgressPresentation presentation : allRunProgressPresentations()) {
        if (text == toWireText(presentation))
            return presentation;
    }
    return std::nullopt;
}

QList<RunProgressPresentation> allRunProgressPresentations()
{
    return {RunProgressPresentation::always,
            RunProgressPresentation::failureOnly,
            RunProgressPresentation::never};
}
