#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What `operation wait --until` waits for. The first four are the states of an active operation
// in the order a run passes through them; a milestone counts as reached once the operation is in
// it or any later state. `exited` (also written `ended`) is the operation's end, whatever its
// outcome.
enum class CliMilestone { building, installing, launching, running, exited };

namespace CliMilestones {

inline const QStringList &names()
{
    static const QStringList all{QStringLiteral("building"),
                                 QStringLiteral("installing"),
                                 QStringLiteral("launching"),
                                 QStringLiteral("running"),
                                 QStringLiteral("exited"),
                                 QStringLiteral("ended")};
    return all;
}

inline std::optional<CliMilestone> parse(const QString &text)
{
    const qsizetype index = names().indexOf(text);
    if (index < 0)
        return std::nullopt;
    return index >= 4 ? CliMilestone::exited : CliMilestone(index);
}

// Whether an active operation in `state` has passed the milestone; an ended one has passed all.
inline bool isReached(CliMilestone milestone, const QString &state, bool ended)
{
    if (ended)
        return true;
    if (milestone == CliMilestone::exited)
        return false;
    // "preparing" comes before all of them; "stopping" after all but the end.
    static const QStringList order{QStringLiteral("preparing"),
                                   QStringLiteral("building"),
                                   QStringLiteral("installing"),
                                   QStringLiteral("launching"),
                                   QStringLiteral("running"),
                                   QStringLiteral("stopping")};
    return order.indexOf(state) >= int(milestone) + 1;
}

} // namespace CliMilestones
