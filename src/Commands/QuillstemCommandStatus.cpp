/*
 * Builds and serializes the runner status record. forActivity gives the light form: the activity
 * word, its status line and the operation in progress. toJson writes only the parts that are
 * present, and fromJson reads the same keys back as optional records.
 */
#include "QuillstemCommandStatus.h"

#include "Commands/CommandJson.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QuillstemCommandStatus QuillstemCommandStatus::forActivity(
        const RunnerActivity &activity,
        const std::optional<QuillstemCommandOperation> &activeOperation)
{
    // Uses the same test as the service's statusMessage, but on the wire operation's requested
    // kind.
    const bool preparingBuild = activity.kind() == RunnerActivity::Kind::preparing
            && activeOperation && activeOperation->kind == QuillstemRequestedOperation::build;
    // The remaining members are not listed, so they stay absent.
    return {.activity = toWireText(activity.kind()),
            .message = preparingBuild ? u"Preparing to build"_s : activity.statusMessage(),
            .activeOperation = activeOperation};
}

QJsonObject QuillstemCommandStatus::toJson() const
{
    // activity and message are written every time; each nested record and the process identifier
    // appear only when set.
    QJsonObject object{{u"activity"_s, activity}, {u"message"_s, message}};
    if (activeOperation)
        object.insert(u"activeOperation"_s, activeOperation->toJson());
    if (lastCompletion)
        object.insert(u"lastCompletion"_s, lastCompletion->toJson());
    if (selectedConfiguration)
        object.insert(u"selectedConfiguration"_s, selectedConfiguration->toJson());
    if (operationConfiguration)
        object.insert(u"operationConfiguration"_s, operationConfiguration->toJson());
    Json::insertOptional(object, u"launchedProcessIdentifier"_s, launchedProcessIdentifier);
    return object;
}

JsonResult<QuillstemCommandStatus> QuillstemCommandStatus::fromJson(const QJsonObject &object)
{
    CommandJsonReader read(object);
    // Each nested record is optional, so a missing key leaves that member empty rather than
    // failing.
    QuillstemCommandStatus status{
            .activity = read.string(u"activity"_s),
            .message = read.string(u"message"_s),
            .activeOperation = read.optionalRecord<QuillstemCommandOperation>(u"activeOperation"_s),
            .lastCompletion = read.optionalRecord<QuillstemCommandCompletion>(u"lastCompletion"_s),
            .selectedConfiguration
            = read.optionalRecord<QuillstemCommandConfiguration>(u"selectedConfiguration"_s),
            .operationConfiguration
            = read.optionalRecord<QuillstemCommandConfiguration>(u"operationConfiguration"_s),
            .launchedProcessIdentifier = read.optionalInteger32(u"launchedProcessIdentifier"_s),
    };
    return read.finish(std::move(status));
}
