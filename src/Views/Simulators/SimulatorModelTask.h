#pragma once

#include "ViewModels/Simulators/SimulatorManagerModel.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

// Runs one operation of the manager's model on its own: the model lives until the operation
// returns, even when the sheet that started it has closed, and `done` is called with the
// result only while `receiver` still exists.
namespace SimulatorModelTask {

inline QCoro::Task<> run(std::shared_ptr<SimulatorManagerModel> model,
                         QCoro::Task<bool> operation,
                         QPointer<QObject> receiver,
                         std::function<void(bool)> done)
{
    const bool result = co_await std::move(operation);
    if (receiver && done)
        done(result);
    model.reset();
}

inline QCoro::Task<> run(std::shared_ptr<SimulatorManagerModel> model,
                         QCoro::Task<> operation,
                         QPointer<QObject> receiver,
                         std::function<void()> done)
{
    co_await std::move(operation);
    if (receiver && done)
        done();
    model.reset();
}

} // namespace SimulatorModelTask
