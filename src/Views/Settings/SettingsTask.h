#pragma once

#include <QCoreApplication>

#include <QCoro/QCoroTask>

// Panes start their models' long work without waiting for it and redraw from what the models
// publish; the task lives until it ends, whatever happens to the pane meanwhile.
namespace SettingsTask {

inline void start(QCoro::Task<> task)
{
    QCoro::connect(std::move(task), qApp, [] {});
}

} // namespace SettingsTask
