#pragma once

#include "App/RunnerMenuHeaderPresentation.h"

#include <QWidget>

class QLabel;

// The first row of the status menu: the active configuration's symbol on a soft tile, its name
// and a one-line subtitle, 280 × 58. Made only from a presentation; one per opening of the menu.
class RunnerMenuHeaderView : public QWidget
{
    Q_OBJECT

public:
    explicit RunnerMenuHeaderView(const RunnerMenuHeaderPresentation &presentation,
                                  QWidget *parent = nullptr);

    const RunnerMenuHeaderPresentation &presentation() const { return m_presentation; }
    QSize sizeHint() const override;

private:
    RunnerMenuHeaderPresentation m_presentation;
    QWidget *m_contentView = nullptr;
    QWidget *m_iconBackgroundView = nullptr;
    QLabel *m_iconView = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_subtitleLabel = nullptr;
};
