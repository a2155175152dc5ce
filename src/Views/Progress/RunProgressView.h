#pragma once

#include "Models/BuildDiagnostic.h"
#include "Views/Progress/RunProgressColumn.h"

#include <QPointer>

#include <functional>

class QPushButton;
class RunFailureDetails;
class RunLogDisclosure;
class RunProgressLog;
class RunProgressHairline;
class RunProgressHeader;
class RunProgressTimeline;
class RunProgressViewModel;
class RunStageStrip;

// What the run progress panel's buttons ask of their host.
struct RunProgressActions
{
    std::function<void()> stop;
    std::function<void()> retry;
    std::function<void()> close;
    std::function<void()> revealLog;
    std::function<void(const BuildDiagnostic &)> openDiagnostic;
};

// The content of the panel that follows a run started here: the stage strip with the elapsed
// time, the header with the destination, the headline, one detail line and Stop (or Close and
// Try Again after a failure, Return meaning Try Again), the full error behind a disclosure, the
// thin progress bar and the build log. 600 points wide. It keeps nothing of its own: everything
// comes from the model and the run log, and time-dependent parts are redrawn
// twice a second while the view is on screen.
class RunProgressView : public RunProgressColumn
{
    Q_OBJECT

public:
    RunProgressView(RunProgressViewModel *model,
                    RunProgressLog *log,
                    RunProgressActions actions,
                    QWidget *parent = nullptr);

    // Brings every part up to date with the model, the store and the time now.
    void refresh();

    // Parts, by object name: "stageStrip", "runHeader", "stopButton", "closeButton",
    // "tryAgainButton", "failureDetails", "runProgressBar", "buildLog".
    RunStageStrip *strip() const { return m_strip; }
    RunProgressHeader *header() const { return m_header; }
    QPushButton *stopButton() const { return m_stop; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *tryAgainButton() const { return m_tryAgain; }
    RunFailureDetails *failureDetails() const { return m_failure; }
    RunProgressHairline *hairline() const { return m_hairline; }
    RunLogDisclosure *logDisclosure() const { return m_log; }
    RunProgressTimeline *timeline() const { return m_timeline; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tick();

    RunProgressViewModel *m_model;
    QPointer<RunProgressLog> m_runLog;
    RunProgressActions m_actions;
    RunStageStrip *m_strip;
    QPushButton *m_stop;
    QPushButton *m_close;
    QPushButton *m_tryAgain;
    RunProgressHeader *m_header;
    RunFailureDetails *m_failure;
    RunProgressHairline *m_hairline;
    RunLogDisclosure *m_log;
    RunProgressTimeline *m_timeline;
};
