#pragma once

#include "Commands/QuillstemCommandSimulator.h"
#include "Commands/QuillstemCommandSimulatorMutation.h"
#include "Commands/QuillstemCommandXcode.h"
#include "Models/JsonDecodingError.h"

#include <QJsonObject>

#include <optional>

// The outcome of one successful simulator creation or cloning.
struct QuillstemCommandSimulatorResult
{
    QuillstemCommandSimulatorMutation mutation = QuillstemCommandSimulatorMutation::create;
    QuillstemCommandXcode xcode;
    QuillstemCommandSimulator simulator;
    std::optional<QString> sourceUDID; // only for a cloning
    bool isPersistent = true;
    // True when a listing taken after the change holds the new simulator; "simulator" then
    // carries that listing's values.
    bool catalogRefreshed = false;
    // False in the answer that made the change, true in every replay of it.
    bool idempotentReplay = false;

    QJsonObject toJson() const;
    static JsonResult<QuillstemCommandSimulatorResult> fromJson(const QJsonObject &object);
    bool operator==(const QuillstemCommandSimulatorResult &) const = default;
};
