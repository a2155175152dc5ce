#pragma once

#include "Models/RunnerActivity.h"
#include "Models/RunnerOperation.h"
#include "ViewModels/Configuration/ConfigurationRunButton.h"
#include "ViewModels/Configuration/ConfigurationRunControlState.h"
#include "ViewModels/Configuration/ConfigurationStatusCaption.h"
#include "ViewModels/WeakAppActions.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

class ConfigurationEditorModel;
class RunCoordinator;

// The configuration window's run control and status caption: what the run coordinator is doing,
// seen from the configuration under edit, and the one click on Run or Stop. A click on Run stores
// what the editor shows and runs exactly that; a click on Stop stops that configuration's run.
// Both reach the application through its actions, which ask for the project's trust and start.
//
// It keeps no state of its own: everything is read afresh from the editor and the coordinator,
// and changed() is sent on every change of either. Without a coordinator nothing ever runs.
// Main thread only; needs no display.
class ConfigurationRunControlModel : public QObject
{
    Q_OBJECT

public:
    // The editor must outlive the model; the coordinator may go first, or be null.
    ConfigurationRunControlModel(ConfigurationEditorModel *editor,
                                 RunCoordinator *runCoordinator,
                                 WeakAppActions actions,
                                 QObject *parent = nullptr);

    RunnerActivity activity() const;
    std::optional<RunnerOperation> activeOperation() const;

    // None while a draft is edited.
    std::optional<ConfigurationRunControlState> state() const;
    ConfigurationRunButton button() const;
    ConfigurationStatusCaption caption() const;

    // The click on the button: Stop stops this configuration's run; Run stores the editor's
    // values without making them active and, once the store has written them, runs them, unless
    // they could not be stored or written (the editor then shows why). The write is awaited, not
    // waited for: the window goes on drawing, and a click on Run meanwhile does nothing. Nothing
    // while blocked or stopping.
    void trigger();
    // A click on Run is waiting for its configuration to be written.
    bool isAwaitingWrite() const { return m_isAwaitingWrite; }

Q_SIGNALS:
    // Any change of the editor or of the coordinator's activity or operation, and the end of the
    // wait for a write.
    void changed();

private:
    void run();
    static QCoro::Task<> runOnceWritten(QPointer<ConfigurationRunControlModel> self);

    ConfigurationEditorModel *m_editor;
    QPointer<RunCoordinator> m_runCoordinator;
    WeakAppActions m_actions;
    bool m_isAwaitingWrite = false;
};
