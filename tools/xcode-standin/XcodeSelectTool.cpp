#include "Answer.h"
#include "Invocation.h"
#include "RootState.h"
#include "Tools.h"

// xcode-select -p: the selected developer directory ("selectedDeveloperDirectory" in the state,
// a path under the root), printed as it is stored (a trailing slash stays).
int runXcodeSelect(const Invocation &invocation)
{
    const QString tool = QStringLiteral("xcode-select");
    const auto loaded = RootState::load(invocation.invokedPath);
    // The state is loaded before the arguments are checked, so an unreadable root reports status
    // 70 even for an unsupported option.
    if (!loaded)
        return Output::error(tool, loaded.error(), 70);
    const auto &[root, state] = *loaded;

    const QStringList printPath{QStringLiteral("-p")};
    const QStringList printPathLong{QStringLiteral("--print-path")};
    if (invocation.arguments != printPath && invocation.arguments != printPathLong)
        return Output::error(tool, QStringLiteral("the stand-in answers only -p"), 64);

    return Answer(QStringLiteral("xcode-select -p"), state, root.root()).play([&] {
        const QString selected
                = state.value(QLatin1String("selectedDeveloperDirectory")).toString();
        // An absent or non-string key also reads as empty, so it takes this branch: status 2 with
        // the message as error output.
        if (selected.isEmpty()) {
            return GeneratedAnswer{
                    {},
                    "xcode-select: error: unable to get active developer directory. Use "
                    "`sudo xcode-select --switch path/to/Xcode.app` to set one (or see "
                    "`man xcode-select`)\n",
                    2};
        }
        return GeneratedAnswer{(root.printedPath(selected) + QLatin1Char('\n')).toUtf8(), {}, 0};
    });
}
