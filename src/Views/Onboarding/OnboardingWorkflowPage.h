#pragma once

#include <QWidget>

class OnboardingPipelineView;

// The second page: what one click does, as a pipeline, and the status item's two gestures.
class OnboardingWorkflowPage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingWorkflowPage(bool reduceMotion, QWidget *parent = nullptr);

    OnboardingPipelineView *pipeline() const { return m_pipeline; }

private:
    OnboardingPipelineView *m_pipeline;
};
