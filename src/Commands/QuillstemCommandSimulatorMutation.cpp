/*
 * Maps the simulator mutation enum to its wire word and back, and hashes it through that word.
 */
#include "QuillstemCommandSimulatorMutation.h"

#include <QHash>

using namespace Qt::StringLiterals;

QString toWireText(QuillstemCommandSimulatorMutation mutation)
{
    // A value outside the enumerators falls out of the switch and gives an empty string.
    switch (mutation) {
    case QuillstemCommandSimulatorMutation::create:
        return u"create"_s;
    case QuillstemCommandSimulatorMutation::clone:
        return u"clone"_s;
    }
    return {};
}

std::optional<QuillstemCommandSimulatorMutation> simulatorMutationFromWireText(QStringView text)
{
    // The reverse lookup tries each enumerator in turn, so an unknown word gives nullopt. A new
    // enumerator needs both a case above and an entry in this list.
    for (const auto mutation :
         {QuillstemCommandSimulatorMutation::create, QuillstemCommandSimulatorMutation::clone}) {
        if (toWireText(mutation) == text)
            return mutation;
    }
    return std::nullopt;
}

size_t qHash(QuillstemCommandSimulatorMutation mutation, size_t seed) noexcept
{
    // Hashing the wire word keeps the hash consistent with the text; two values hash differently
    // only because their words differ.
    return qHash(toWireText(mutation), seed);
}
