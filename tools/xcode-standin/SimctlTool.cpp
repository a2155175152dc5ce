#include "Invocation.h"
#include "RootState.h"
#include "Simctl.h"
#include "SimctlAnswers.h"
#include "Tools.h"

#include <QHash>

#include <functional>

namespace {

QHash<QString, Simctl::Subcommand> &subcommands()
{
    static QHash<QString, Simctl::Subcommand> table;
    return table;
}

} // namespace

namespace Simctl {

Registration::Registration(const QString &name, Subcommand subcommand)
{
    subcommands().insert(name, std::move(subcommand));
}

GeneratedAnswer simulatorError(int code, const QString &message)
{
    const QString text = QStringLiteral("An error was encountered processing the command "
                                        "(domain=com.apple.CoreSimulator.SimError, code=%1):\n%2\n")
                                 .arg(code)
                                 .arg(message);
    return GeneratedAnswer{{}, text.toUtf8(), code & 0xff};
}

} // namespace Simctl

// xcrun simctl SUBCOMMAND ...: routed by the subcommand's name to the file that answers it.
// Booting, installing and launching answer from SimctlAnswers; the simulator set's own
// subcommands register themselves.
int runSimctl(const Invocation &invocation)
{
    using Answer = std::function<int(const Invocation &, const QStringList &)>;
    static const QHash<QString, Answer> launchAnswers = {
            {QStringLiteral("boot"), SimctlAnswers::boot},
            {QStringLiteral("bootstatus"), SimctlAnswers::bootStatus},
            {QStringLiteral("listapps"), SimctlAnswers::listApps},
            {QStringLiteral("install"), SimctlAnswers::install},
            {QStringLiteral("uninstall"), SimctlAnswers::uninstall},
            {QStringLiteral("launch"), SimctlAnswers::launch},
    };
    const QString tool = QStringLiteral("simctl");
    // arguments: "simctl", subcommand, its arguments
    const QString name = invocation.arguments.value(1);
    if (const Answer answer = launchAnswers.value(name))
        return answer(invocation, invocation.arguments.mid(2));
    const Simctl::Subcommand subcommand = subcommands().value(name);
    if (!subcommand) {
        Output::standardError(QStringLiteral("Unrecognized subcommand: %1\nusage: simctl [--set <path>] [--profiles "
                                             "<path>] <subcommand> ...\n")
                                      .arg(name)
                                      .toUtf8());
        return 64;
    }
    const auto loaded = RootState::load(invocation.invokedPath);
    if (!loaded)
        return Output::error(tool, loaded.error(), 70);
    const auto &[root, state] = *loaded;
    return subcommand(Simctl::Call{invocation, root, state, invocation.arguments.mid(2)});
}
