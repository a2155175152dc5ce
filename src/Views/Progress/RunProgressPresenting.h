#pragma once

#include "Models/RunnerActivity.h"
#include "Models/RunnerOperationContext.h"

#include <QString>
#include <QUuid>

#include <optional>

// What both progress panels offer the router and the application coordinator: a new operation
// to show, the state changes of that operation, and going away.
class RunProgressPresenting
{
public:
    virtual ~RunProgressPresenting() = default;

    // Forgets the previous operation, shows this one when the presentation preference allows.
    virtual void present(const RunnerOperationContext &context) = 0;
    // A state change of the presented operation; ignored for any other operation id.
    virtual void update(const QUuid &operationID,
                        const RunnerActivity &activity,
                        std::optional<qint32> processIdentifier,
                        const std::optional<QString> &failureMessage)
            = 0;
    // Cancels a pending automatic close, forgets the operation and hides the panel.
    virtual void dismiss() = 0;
};
