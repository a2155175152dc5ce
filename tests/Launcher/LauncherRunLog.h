#pragma once

#include "LauncherFiles.h"
#include "support/FakeProcessRunner.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

// What the fake runner saw of every run it was given: the command, and the bytes of the three
// launcher files as they were while the privileged step would have run.
struct FakeRunLog
{
    QList<Command> commands;
    QList<QList<QByteArray>> launcherFiles;
    // Modes of the folder holding the files, then of the three files.
    QList<QList<int>> launcherModes;
    int runnersMade = 0;
};

// A factory for the installer where the privileged step's outcome is what is tested: every
// runner it makes answers each run with `answer`, after an optional gate, and notes in the shared
// log what the step would have read.
inline std::function<std::unique_ptr<ProcessRunning>()> launcherRunnerFactory(
        std::shared_ptr<FakeRunLog> log,
        ProcessRunning::Result answer,
        QPointer<FakeRunGate> gate = {})
{
    return [log, answer, gate]() -> std::unique_ptr<ProcessRunning> {
        ++log->runnersMade;
        auto runner = std::make_unique<FakeProcessRunner>(
                [answer](const Command &, const ProcessRunning::LaunchHandler &) {
                    return answer;
                });
        runner->gate = gate;
        runner->onRun = [log](const Command &command) {
            log->commands.append(command);
            QList<QByteArray> files;
            QList<int> modes;
            if (command.arguments.size() > 5)
                modes.append(LauncherFiles::modeOf(QFileInfo(command.arguments.at(5)).path()));
            for (qsizetype index = 5; index < 8 && index < command.arguments.size(); ++index) {
                QFile file(command.arguments.at(index));
                files.append(file.open(QIODevice::ReadOnly) ? file.readAll()
                                                            : QByteArray("<missing>"));
                modes.append(LauncherFiles::modeOf(command.arguments.at(index)));
            }
            log->launcherFiles.append(files);
            log->launcherModes.append(modes);
        };
        return runner;
    };
}
