/*
 * Builds the panel's column: the stage strip, the header carrying the button row, the failure
 * details, the progress hairline and the build log disclosure. refresh keeps them current on each
 * model change, and tick from the timeline. Button clicks reach the host's actions through call().
 * The run log's signals refresh the header and switch the disclosure's warnings.
 */
#include "RunProgressView.h"

#include "ViewModels/Progress/RunProgressLog.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Progress/RunFailureDetails.h"
#include "Views/Progress/RunLogDisclosure.h"
#include "Views/Progress/RunProgressHairline.h"
#include "Views/Progress/RunProgressHeader.h"
#include "Views/Progress/RunProgressTimeline.h"
#include "Views/Progress/RunStageStrip.h"
#include "WidgetKit/ControlStates.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int buttonSpacing = 7;

QPushButton *button(const QString &title, const QString &name)
{
    auto *button = new QPushButton(title);
    button->setObjectName(name);
    // Keeps a focused button from becoming the default one, so Try Again stays the only default.
    button->setAutoDefault(false);
    return button;
}

void call(const std::function<void()> &action)
{
    // Calling an empty std::function throws, so the host may leave any action unset.
    if (action)
        action();
}

} // namespace

RunProgressView::RunProgressView(RunProgressViewModel *model,
                                 RunProgressLog *log,
                                 RunProgressActions actions,
                                 QWidget *parent)
    : RunProgressColumn(parent)
    , m_model(model)
    , m_runLog(log)
    , m_actions(std::move(actions))
    , m_strip(new RunStageStrip(model, nullptr, RunStageStrip::Metrics{78, 13, 0}))
    , m_stop(button(QStringLiteral("Stop"), QStringLiteral("stopButton")))
    , m_close(button(QStringLiteral("Close"), QStringLiteral("closeButton")))
    , m_tryAgain(button(QStringLiteral("Try Again"), QStringLiteral("tryAgainButton")))
{
    // The prominent button, as Return presses it.
    ControlStates::makeDefault(m_tryAgain);
    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(buttonSpacing);
    buttonRow->addWidget(m_stop);
    buttonRow->addWidget(m_close);
    buttonRow->addWidget(m_tryAgain);

    // The button row becomes the header's trailing part, so the buttons sit in the header rather
    // than in the column.
    m_header = new RunProgressHeader(model, log, buttons);
    m_failure = new RunFailureDetails(model);
    m_hairline = new RunProgressHairline(model, QStringLiteral("Run progress"));
    // Warnings show when there is no run log at all, or when the log says so.
    m_log = new RunLogDisclosure(model,
                                 log,
                                 !log || log->showsBuildWarnings(),
                                 m_actions.revealLog,
                                 m_actions.openDiagnostic);
    m_strip->setObjectName(QStringLiteral("stageStrip"));
    m_header->setObjectName(QStringLiteral("runHeader"));
    m_failure->setObjectName(QStringLiteral("failureDetails"));
    m_hairline->setObjectName(QStringLiteral("runProgressBar"));
    m_log->setObjectName(QStringLiteral("buildLog"));

    QVBoxLayout *column = this->column();
    column->addWidget(m_strip);
    column->addWidget(m_header);
    column->addWidget(m_failure);
    column->addWidget(m_hairline);
    column->addWidget(m_log);

    connect(m_stop, &QPushButton::clicked, this, [this] { call(m_actions.stop); });
    connect(m_close, &QPushButton::clicked, this, [this] { call(m_actions.close); });
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { call(m_actions.retry); });
    connect(model, &RunProgressViewModel::changed, this, &RunProgressView::refresh);
    // Without a run log, only model changes refresh the header.
    if (log) {
        connect(log, &RunProgressLog::diagnosticsChanged, m_header, &RunProgressHeader::refresh);
        connect(log, &RunProgressLog::showsBuildWarningsChanged, this, [this](bool shows) {
            m_log->setShowsWarnings(shows);
            m_header->refresh();
        });
    }
    // The timeline is parented to this view, so it is deleted with it and ticks only while the
    // view shows.
    m_timeline = new RunProgressTimeline(this, [this] { tick(); });
    refresh();
}

void RunProgressView::refresh()
{
    const RunnerActivity::Kind activity = m_model->activity().kind();
    const bool failed = activity == RunnerActivity::Kind::failed;
    const bool stopping = activity == RunnerActivity::Kind::stopping;
    // For example: failed hides Stop and shows Close and Try Again. Stopping keeps Stop, labelled
    // "Stopping…" and disabled. Any other kind shows Stop alone, enabled.
    m_stop->setVisible(!failed);
    m_stop->setText(stopping ? QStringLiteral("Stopping…") : QStringLiteral("Stop"));
    m_stop->setEnabled(!stopping);
    m_close->setVisible(failed);
    m_tryAgain->setVisible(failed);
    m_header->refresh();
    m_failure->setVisible(m_model->hasFullFailureMessage());
    m_failure->refresh();
    // Ticks as well, so the time-dependent parts match this refresh instead of waiting up to 500
    // ms.
    tick();
}

void RunProgressView::tick()
{
    // The strip and the hairline take the same instant, read from the model rather than the clock.
    const QDateTime now = m_model->now();
    m_strip->refresh(now);
    m_hairline->setDate(now);
}

void RunProgressView::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Try Again is visible only after a failure. Otherwise Return goes on to the base class like
    // any other key.
    if (isReturn && m_tryAgain->isVisible() && m_tryAgain->isEnabled()) {
        m_tryAgain->click();
        return;
    }
    RunProgressColumn::keyPressEvent(event);
}
