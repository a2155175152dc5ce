/*
 * Answers xcodebuild. It loads the root's state, parses the command line, and picks one query
 * name, answering -version before any project is opened. The container comes from -workspace, then
 * -project, then the single .xcodeproj in the working folder. Its side file and path go to Answer
 * along with the state. A build streams through XcodebuildAnswers::build unless Answer replaces
 * it, and the other queries generate their answer in a lambda handed to Answer::play.
 */
#include "Answer.h"
#include "Container.h"
#include "Invocation.h"
#include "RootState.h"
#include "Tools.h"
#include "XcodebuildAnswers.h"
#include "XcodebuildArguments.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The container named on the command line, else the one project in the working folder, as
// xcodebuild looks for it.
std::expected<Container, QString> openContainer(const XcodebuildArguments &arguments)
{
    // Checking -workspace first never decides between the two, because the parser already rejects
    // a command line that names both.
    if (!arguments.workspace.isEmpty())
        return Container::open(arguments.workspace, true);
    if (!arguments.project.isEmpty())
        return Container::open(arguments.project, false);
    const QStringList projects
            = QDir::current().entryList({QStringLiteral("*.xcodeproj")}, QDir::Dirs);
    // Zero projects and several projects both fall through to the error, for example a folder
    // holding A.xcodeproj and B.xcodeproj.
    if (projects.size() == 1)
        return Container::open(QDir::current().absoluteFilePath(projects.first()), false);
    return std::unexpected(
            QStringLiteral(
                    "The directory %1 does not contain an Xcode project, workspace or package.")
                    .arg(QDir::currentPath()));
}

} // namespace

int runXcodebuild(const Invocation &invocation)
{
    const QString tool = QStringLiteral("xcodebuild");
    const auto loaded = RootState::load(invocation.invokedPath);
    if (!loaded)
        return Output::error(tool, loaded.error(), 70);
    const auto &[root, state] = *loaded;
    const auto arguments = XcodebuildArguments::parse(invocation.arguments);
    if (!arguments)
        return Output::error(tool, arguments.error(), 64);

    if (arguments->version) {
        return Answer(QStringLiteral("xcodebuild -version"), state, root.root()).play([&] {
            return XcodebuildAnswers::version(invocation);
        });
    }

    QString query;
    // The order settles mixed requests: -showBuildSettings beats a build action, and a build beats
    // -list and -showdestinations.
    if (arguments->showBuildSettings)
        query = QStringLiteral("xcodebuild -showBuildSettings");
    else if (arguments->actions.contains(QLatin1String("build")))
        query = QStringLiteral("xcodebuild build");
    else if (arguments->list)
        query = QStringLiteral("xcodebuild -list");
    else if (arguments->showDestinations)
        query = QStringLiteral("xcodebuild -showdestinations");
    else
        return Output::error(tool,
                             QStringLiteral("the stand-in does not answer this yet: %1")
                                     .arg(invocation.arguments.join(QLatin1Char(' '))),
                             64);

    const auto container = openContainer(*arguments);
    // A failed open still lets Answer run with an empty side file and folder. The error only
    // surfaces, as status 66, when the generated answer is played.
    const QJsonObject sideFile = container ? container->sideFile() : QJsonObject();
    const QString sideFolder = container ? container->path() : QString();
    // A build whose container failed to open skips this branch and reaches the generated failure
    // below.
    if (query == QLatin1String("xcodebuild build") && container) {
        // A build writes its log as it goes; the knobs still apply (SIGINT, a slow start).
        const Answer answer(query, state, root.root(), sideFile, sideFolder);
        if (answer.replacesAnswer())
            return answer.play({});
        answer.prepare();
        return XcodebuildAnswers::build(invocation, *container, *arguments, state);
    }
    return Answer(query, state, root.root(), sideFile, sideFolder).play([&] {
        if (!container)
            return XcodebuildAnswers::failure(container.error(), 66);
        if (arguments->showBuildSettings)
            return XcodebuildAnswers::buildSettings(*container, *arguments, state);
        if (arguments->list)
            return XcodebuildAnswers::list(*container, *arguments);
        return XcodebuildAnswers::destinations(invocation, *container, *arguments, state);
    });
}
