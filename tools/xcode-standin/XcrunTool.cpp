#include "Invocation.h"
#include "Tools.h"

#include <QHash>

#include <functional>

// xcrun TOOL ...: the developer tools reached through xcrun ("simctl", "devicectl") each get
// their own source file and a line in this table.
int runXcrun(const Invocation &invocation)
{
    using Utility = std::function<int(const Invocation &)>;
    static const QHash<QString, Utility> utilities = {
            {QStringLiteral("simctl"), runSimctl},
            {QStringLiteral("devicectl"), runDevicectl},
    };
    const QString name = invocation.arguments.value(0);
    if (const Utility utility = utilities.value(name))
        return utility(invocation);
    return Output::error(
            QStringLiteral("xcrun"),
            QStringLiteral("unable to find utility \"%1\", not a developer tool or in PATH")
                    .arg(name),
            72);
}

int runXed(const Invocation &)
{
    return Output::error(
            QStringLiteral("xed"), QStringLiteral("the stand-in does not answer xed yet"), 64);
}
