#include "BuiltApp.h"
#include "Invocation.h"
#include "Tools.h"

#include <QCoreApplication>
#include <QHash>

#include <functional>

// The stand-in developer toolchain: one program that answers as xcodebuild, xcrun, xcode-select,
// xed and osascript (and runs as Xcode and its device viewer), chosen by the name it is called
// by. A root made with "xcode-standin make-root DIR" holds links to it under those names.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const Invocation invocation = Invocation::fromMain(argc, argv);
    using Tool = std::function<int(const Invocation &)>;
    static const QHash<QString, Tool> tools = {
            {QStringLiteral("xcode-select"), runXcodeSelect},
            {QStringLiteral("xcodebuild"), runXcodebuild},
            {QStringLiteral("xcrun"), runXcrun},
            {QStringLiteral("xed"), runXed},
            {QStringLiteral("osascript"), runOsascript},
            {QStringLiteral("Xcode"), runUntilTerminated},
            {QStringLiteral("Simulator"), runUntilTerminated},
    };
    if (const Tool tool = tools.value(invocation.name))
        return tool(invocation);
    if (const auto behaviour = BuiltApp::behaviourFor(invocation))
        return BuiltApp::run(invocation, *behaviour);
    return runStandinCommand(invocation);
}
