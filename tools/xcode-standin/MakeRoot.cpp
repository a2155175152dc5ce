#include "Invocation.h"
#include "RootLayout.h"
#include "RootState.h"
#include "Tools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace RootLayout {

std::expected<void, QString> linkTool(const QString &linkPath)
{
    QDir().mkpath(QFileInfo(linkPath).absolutePath());
    const QFileInfo existing(linkPath);
    // isSymLink also catches a dangling link, which exists() reports as absent; the leftover link
    // would otherwise make QFile::link fail.
    if ((existing.exists() || existing.isSymLink()) && !QFile::remove(linkPath))
        return std::unexpected(QStringLiteral("cannot replace %1").arg(linkPath));
    // Every tool is a link to this same executable; the name it is invoked under decides which
    // tool it answers as.
    if (!QFile::link(QCoreApplication::applicationFilePath(), linkPath))
        return std::unexpected(QStringLiteral("cannot link %1").arg(linkPath));
    return {};
}

} // namespace RootLayout

namespace {

const char usage[] = "usage: xcode-standin make-root DIR\n"
                     "       xcode-standin make-xcode APP VERSION BUILD\n";

std::expected<void, QString> makeRoot(const QString &folder)
{
    const QString root = QDir(folder).absolutePath();
    if (!QDir().mkpath(root))
        return std::unexpected(QStringLiteral("cannot create %1").arg(root));
    const RootState state(root);
    // A root that exists keeps its world and its projects; only the tools are laid out again.
    const bool isNew = !QFileInfo::exists(state.statePath());
    if (isNew) {
        if (auto saved = state.save(RootLayout::initialState()); !saved)
            return saved;
    }
    const QString xcode = root + QStringLiteral("/Applications/Xcode.app");
    // A missing Info.plist means Xcode.app was never fully made, so it is made again even in an
    // existing root; otherwise only its three links are renewed.
    if (isNew || !QFileInfo::exists(xcode + QStringLiteral("/Contents/Info.plist"))) {
        if (auto made
            = RootLayout::makeXcode(xcode, QStringLiteral("16.4"), QStringLiteral("16F6"));
            !made)
            return made;
    } else {
        for (const QString &link :
             {QStringLiteral("/Contents/MacOS/Xcode"),
              QStringLiteral("/Contents/Developer/usr/bin/xcodebuild"),
              QStringLiteral(
                      "/Contents/Developer/Applications/Simulator.app/Contents/MacOS/Simulator")}) {
            if (auto linked = RootLayout::linkTool(xcode + link); !linked)
                return linked;
        }
    }
    for (const QString &tool : {QStringLiteral("xcrun"),
                                QStringLiteral("xcode-select"),
                                QStringLiteral("xed"),
                                QStringLiteral("osascript")}) {
        if (auto linked = RootLayout::linkTool(root + QStringLiteral("/usr/bin/") + tool); !linked)
            return linked;
    }
    QDir().mkpath(root + QStringLiteral("/usr/local/bin"));
    if (isNew)
        return RootLayout::makeSampleProject(root + QStringLiteral("/Projects"));
    return {};
}

} // namespace

int runStandinCommand(const Invocation &invocation)
{
    const QString tool = QStringLiteral("xcode-standin");
    const QString command = invocation.arguments.value(0);
    std::expected<void, QString> done;
    // The counts include the command itself: "make-root DIR" is 2 arguments, and "make-xcode APP
    // VERSION BUILD" is 4.
    if (command == QLatin1String("make-root") && invocation.arguments.size() == 2) {
        done = makeRoot(invocation.arguments.at(1));
    } else if (command == QLatin1String("make-xcode") && invocation.arguments.size() == 4) {
        done = RootLayout::makeXcode(QDir(invocation.arguments.at(1)).absolutePath(),
                                     invocation.arguments.at(2),
                                     invocation.arguments.at(3));
    } else {
        // Under another name, it first says which name it does not answer as, then prints the
        // usage.
        if (invocation.name != tool)
            Output::standardError(QStringLiteral("xcode-standin: not answering as \"%1\"\n")
                                          .arg(invocation.name)
                                          .toUtf8());
        Output::standardError(usage);
        return 64;
    }
    if (!done)
        return Output::error(tool, done.error(), 73);
    return 0;
}
