/*
 * Routes an xcrun simctl call to the handler registered for its subcommand, after loading the root
 * state that the handler works on. It also builds the error answers in CoreSimulator's form.
 */
#include "Invocation.h"
#include "RootState.h"
#include "Simctl.h"
#include "Tools.h"

#include <QHash>

namespace {

QHash<QString, Simctl::Subcommand> &subcommands()
{
    // A function-local static exists before first use, so Registration objects in other files can
    // insert into it whatever their initialisation order.
    static QHash<QString, Simctl::Subcommand> table;
    return table;
}

} // namespace

namespace Simctl {

Registration::Registration(const QString &name, Subcommand subcommand)
{
    // Registering a name twice keeps the later handler.
    subcommands().insert(name, std::move(subcommand));
}

GeneratedAnswer simulatorError(int code, const QString &message)
{
    const QString text = QStringLiteral("An error was encountered processing the command "
                                        "(domain=com.apple.CoreSimulator.SimError, code=%1):\n%2\n")
                                 .arg(code)
                                 .arg(message);
    // Exit statuses hold eight bits, so only the low byte of the code is kept; 403 becomes 147.
    return GeneratedAnswer{{}, text.toUtf8(), code & 0xff};
}

} // namespace Simctl

// xcrun simctl SUBCOMMAND ...: routed by the subcommand's name to the file that answers it.
int runSimctl(const Invocation &invocation)
{
    const QString tool = QStringLiteral("simctl");
    // The subcommand is the second argument; when it is absent, value() gives a default string
    // that finds no handler, and the call exits 64.
    const QString name = invocation.arguments.value(1);
    const Simctl::Subcommand subcommand = subcommands().value(name);
    if (!subcommand)
        return Output::error(
                tool, QStringLiteral("the stand-in does not answer \"%1\"").arg(name), 64);
    // The state is loaded only once a handler is found; a load failure exits 70.
    const auto loaded = RootState::load(invocation.invokedPath);
    if (!loaded)
        return Output::error(tool, loaded.error(), 70);
    const auto &[root, state] = *loaded;
    // The handler receives only the arguments after the subcommand name.
    return subcommand(Simctl::Call{invocation, root, state, invocation.arguments.mid(2)});
}
