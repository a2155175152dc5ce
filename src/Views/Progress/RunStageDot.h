#pragma once

#include "ViewModels/Progress/RunStageState.h"

#include <QColor>
#include <QString>
#include <QWidget>

// One stage of a run in the progress strip: a small glowing dot and the stage's title, coloured
// and weighted by where the stage stands. A pending stage is dimmed as a whole.
class RunStageDot : public QWidget
{
    Q_OBJECT

public:
    RunStageDot(const QString &title, RunStageState state, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    RunStageState state() const { return m_state; }
    void setState(RunStageState state);

    // How the state draws, for the tests and the painting alike.
    struct Look
    {
        QColor fill;
        QColor glow;
        QColor text;
        bool isMedium = false;
        qreal opacity = 1;
    };
    Look look() const;

    static constexpr qreal dotSize = 5;
    static constexpr qreal glowRadius = 3.5;
    static constexpr int spacing = 5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    RunStageState m_state;
};
