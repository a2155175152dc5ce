#include "Invocation.h"
#include "SimctlAnswers.h"
#include "Tools.h"

#include <QHash>

#include <functional>

// xcrun simctl SUBCOMMAND ...: each family of subcommands lives in a source file of its own and
// adds its lines to this table.
int runSimctl(const Invocation &invocation)
{
    using Subcommand = std::function<int(const Invocation &, const QStringList &)>;
    static const QHash<QString, Subcommand> subcommands = {
            {QStringLiteral("boot"), SimctlAnswers::boot},
            {QStringLiteral("bootstatus"), SimctlAnswers::bootStatus},
            {QStringLiteral("listapps"), SimctlAnswers::listApps},
            {QStringLiteral("install"), SimctlAnswers::install},
            {QStringLiteral("uninstall"), SimctlAnswers::uninstall},
            {QStringLiteral("launch"), SimctlAnswers::launch},
    };
    // arguments: "simctl", subcommand, its arguments
    const QString name = invocation.arguments.value(1);
    if (const Subcommand subcommand = subcommands.value(name))
        return subcommand(invocation, invocation.arguments.mid(2));
    Output::standardError(QStringLiteral("Unrecognized subcommand: %1\nusage: simctl [--set "
                                         "<path>] [--profiles <path>] <subcommand> ...\n")
                                  .arg(name)
                                  .toUtf8());
    return 64;
}
