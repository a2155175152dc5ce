/*
 * Builds the progress column for a command-line run by stacking the stage strip, the header and
 * the hairline, and keeps them current from the view model and the optional log. A model change
 * redoes the header and then the time-driven parts. A log change to diagnostics or to warning
 * visibility redoes only the header. The timeline calls tick, which moves the strip and the
 * hairline forward by the model's clock without touching the header.
 */
#include "CommandLineRunProgressView.h"

#include "ViewModels/Progress/RunProgressLog.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Form/SymbolLabel.h"
#include "Views/Progress/RunProgressHairline.h"
#include "Views/Progress/RunProgressHeader.h"
#include "Views/Progress/RunProgressTimeline.h"
#include "Views/Progress/RunStageStrip.h"
#include "WidgetKit/KitStyle.h"

#include <QVBoxLayout>

namespace {

constexpr qreal labelSymbolSize = 11;

} // namespace

// The strip is handed m_label, so m_label must be initialized first; the header declares m_label
// before m_strip, which gives that order. The strip holds the label, which is why the column adds
// the strip and not the label.
CommandLineRunProgressView::CommandLineRunProgressView(RunProgressViewModel *model,
                                                       RunProgressLog *log,
                                                       QWidget *parent)
    : RunProgressColumn(parent)
    , m_model(model)
    , m_label(new SymbolLabel(QStringLiteral("terminal"),
                              labelSymbolSize,
                              QStringLiteral("Command Line"),
                              KitStyle::captionFont(QFont::Medium)))
    , m_strip(new RunStageStrip(model, m_label, RunStageStrip::Metrics{14, 14, 8}))
    , m_header(new RunProgressHeader(model, log, nullptr))
    , m_hairline(new RunProgressHairline(model, QStringLiteral("Command-line run progress")))
{
    m_label->setObjectName(QStringLiteral("commandLineLabel"));
    m_strip->setObjectName(QStringLiteral("stageStrip"));
    m_header->setObjectName(QStringLiteral("runHeader"));
    m_hairline->setObjectName(QStringLiteral("runProgressBar"));

    QVBoxLayout *column = this->column();
    column->addWidget(m_strip);
    column->addWidget(m_header);
    column->addWidget(m_hairline);

    // Every model change updates the header as well as the time-driven parts, through refresh.
    connect(model, &RunProgressViewModel::changed, this, &CommandLineRunProgressView::refresh);
    // Without a log, the header updates only through the model's changed signal.
    if (log) {
        connect(log, &RunProgressLog::diagnosticsChanged, m_header, &RunProgressHeader::refresh);
        connect(log,
                &RunProgressLog::showsBuildWarningsChanged,
                m_header,
                &RunProgressHeader::refresh);
    }
    // Made after the parts exist because its callback ticks them; the refresh below fills
    // everything before the first tick.
    m_timeline = new RunProgressTimeline(this, [this] { tick(); });
    refresh();
}

void CommandLineRunProgressView::refresh()
{
    m_header->refresh();
    tick();
}

// Reads the clock once so that the strip and the hairline show the same instant.
void CommandLineRunProgressView::tick()
{
    const QDateTime now = m_model->now();
    m_strip->refresh(now);
    m_hairline->setDate(now);
}
