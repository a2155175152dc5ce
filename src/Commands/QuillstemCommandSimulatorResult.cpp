/*
 * Writes the result of a simulator creation or cloning to JSON and reads it back. The nested Xcode
 * and simulator records go through their own toJson and fromJson.
 */
#include "QuillstemCommandSimulatorResult.h"

#include "Commands/CommandJson.h"
#include "Models/JsonWriting.h"

using namespace Qt::StringLiterals;

QJsonObject QuillstemCommandSimulatorResult::toJson() const
{
    // The mutation is written as its wire word; the three booleans are written even when false.
    QJsonObject object{
            {u"mutation"_s, toWireText(mutation)},
            {u"xcode"_s, xcode.toJson()},
            {u"simulator"_s, simulator.toJson()},
            {u"isPersistent"_s, isPersistent},
            {u"catalogRefreshed"_s, catalogRefreshed},
            {u"idempotentReplay"_s, idempotentReplay},
    };
    // sourceUDID appears only when set.
    Json::insertOptional(object, u"sourceUDID"_s, sourceUDID);
    return object;
}

JsonResult<QuillstemCommandSimulatorResult> QuillstemCommandSimulatorResult::fromJson(
        const QJsonObject &object)
{
    CommandJsonReader read(object);
    QuillstemCommandSimulatorResult result{
            .mutation = read.enumeration(u"mutation"_s, &simulatorMutationFromWireText),
            .xcode = read.record<QuillstemCommandXcode>(u"xcode"_s),
            .simulator = read.record<QuillstemCommandSimulator>(u"simulator"_s),
            .sourceUDID = read.optionalString(u"sourceUDID"_s),
            .isPersistent = read.boolean(u"isPersistent"_s),
            .catalogRefreshed = read.boolean(u"catalogRefreshed"_s),
            .idempotentReplay = read.boolean(u"idempotentReplay"_s),
    };
    return read.finish(std::move(result));
}
