/*
 * Builds the xcodebuild answers that depend on the container: the indented JSON of "-list" and the
 * text for a scheme the container does not have.
 */
#include "Container.h"
#include "XcodebuildAnswers.h"
#include "XcodebuildArguments.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace XcodebuildAnswers {

GeneratedAnswer list(const Container &container, const XcodebuildArguments &arguments)
{
    // Without -json the answer is a failure with status 64.
    if (!arguments.json)
        return failure(QStringLiteral("the stand-in answers -list only with -json"), 64);
    QJsonObject body{{QStringLiteral("name"), container.name()},
                     {QStringLiteral("schemes"), QJsonArray::fromStringList(container.schemes())}};
    // A workspace reports only its name and schemes, under "workspace"; a project adds its
    // configurations and targets, under "project".
    QString key = QStringLiteral("workspace");
    if (!container.isWorkspace()) {
        key = QStringLiteral("project");
        body.insert(QStringLiteral("configurations"),
                    QJsonArray::fromStringList(container.configurations()));
        body.insert(QStringLiteral("targets"), QJsonArray::fromStringList(container.targets()));
    }
    const QJsonObject answer{{key, body}};
    return GeneratedAnswer{QJsonDocument(answer).toJson(QJsonDocument::Indented), {}, 0};
}

QString unknownSchemeError(const Container &container, const QString &scheme)
{
    // An empty string means the scheme is known, so a caller treats any non-empty result as the
    // error to print.
    if (container.schemes().contains(scheme))
        return {};
    return QStringLiteral("The %1 named \"%2\" does not contain a scheme named \"%3\". The "
                          "\"-list\" option "
                          "can be used to find the names of the schemes in the %1.")
            .arg(container.isWorkspace() ? QStringLiteral("workspace") : QStringLiteral("project"),
                 container.name(),
                 scheme);
}

} // namespace XcodebuildAnswers
