/*
 * Checks a new name against the name rules and words any refusal. Control characters are tested
 * before length, so a name with both faults reports the control characters.
 */
#include "NameRules.h"

#include "Models/ControlCharacters.h"

#include <algorithm>

namespace NameRules {

namespace {

// A surrogate pair is two code units but one code point, so subtracting the low surrogates gives
// the count: "a😀" has 3 units and 1 low surrogate, which makes 2 code points.
qsizetype codePointCount(QStringView text)
{
    return text.size()
            - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
}

} // namespace

QString Refusal::description() const
{
    const QString named = subject == Subject::configuration ? QStringLiteral("A configuration name")
                                                            : QStringLiteral("A simulator name");
    switch (kind) {
    case Kind::controlCharacter:
        return named + QStringLiteral(" cannot contain line breaks or other control characters.");
    case Kind::tooLong:
        return named + QStringLiteral(" cannot be longer than %1 characters.").arg(maximumLength);
    }
    return {};
}

std::expected<void, Refusal> checkNewName(QStringView name, Subject subject)
{
    if (ControlCharacters::contains(name))
        return std::unexpected(Refusal{Refusal::Kind::controlCharacter, subject});
    if (codePointCount(name) > maximumLength)
        return std::unexpected(Refusal{Refusal::Kind::tooLong, subject});
    return {};
}

} // namespace NameRules
