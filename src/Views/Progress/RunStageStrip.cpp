/*
 * Lays out one strip row: the optional leading widget, a stretch that pushes everything after it
 * to the trailing edge, one RunStageDot per stage, then the elapsed-time label. The constructor
 * takes the titles and the initial states from the model and then calls refresh once. Later
 * updates happen only when the caller calls refresh again with the current time.
 */
#include "RunStageStrip.h"

#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Form/ElidedText.h"
#include "Views/Progress/RunStageDot.h"
#include "WidgetKit/KitStyle.h"

#include <QHBoxLayout>

RunStageStrip::RunStageStrip(RunProgressViewModel *model,
                             QWidget *leading,
                             const Metrics &metrics,
                             QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_elapsed(new ElidedText(
              QString(), KitStyle::captionFont(), ElidedText::Tone::secondary, Qt::ElideNone))
{
    setFixedHeight(stripHeight);
    m_elapsed->setObjectName(QStringLiteral("elapsedTime"));
    auto *layout = new QHBoxLayout(this);
    // The bottom margin of 38 − 32 = 6 keeps the 32-point row at the top of the strip.
    layout->setContentsMargins(
            metrics.leadingPadding, 0, metrics.trailingPadding, stripHeight - rowHeight);
    layout->setSpacing(spacing);
    if (leading) {
        layout->addWidget(leading);
        // The stack's spacing lies once between the leading part and the first stage.
        layout->addSpacing(std::max(0, metrics.minimumGap - spacing));
    }
    layout->addStretch(1);
    const QStringList titles = stageTitles();
    const RunProgressViewModel::StageStates states = model->stageStates();
    // stageTitles has three names; they are indexed in step with the model's states, up to
    // stageCount.
    for (int stage = 0; stage < RunProgressViewModel::stageCount; ++stage) {
        auto *dot = new RunStageDot(titles.at(stage), states[stage]);
        dot->setObjectName(QStringLiteral("stage.") + titles.at(stage));
        m_dots.append(dot);
        layout->addWidget(dot);
    }
    layout->addWidget(m_elapsed);
    refresh(model->now());
}

QStringList RunStageStrip::stageTitles()
{
    return {QStringLiteral("Prepare"), QStringLiteral("Build"), QStringLiteral("Launch")};
}

void RunStageStrip::refresh(const QDateTime &date)
{
    const RunProgressViewModel::StageStates states = m_model->stageStates();
    for (int stage = 0; stage < RunProgressViewModel::stageCount; ++stage) {
        // A dot is touched only when its state differs, so a refresh each tick does not repaint
        // unchanged dots.
        if (m_dots.at(stage)->state() != states[stage])
            m_dots.at(stage)->setState(states[stage]);
    }
    // The elapsed text is worked out at the given date, not at the model's own now, so callers
    // control the clock.
    const QString elapsed = m_model->elapsedText(date);
    m_elapsed->setText(elapsed);
    m_elapsed->setAccessibleName(QStringLiteral("Elapsed ") + elapsed);
}
