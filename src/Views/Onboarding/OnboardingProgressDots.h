#pragma once

#include "ViewModels/Onboarding/SpringMotion.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <optional>

// The footer's three progress dots: the current step's dot wide and in the accent colour, the
// others small and faint; a change of step springs the widths and colours over. Hidden without a
// step to show. One element for assistive technologies: "Onboarding step 2 of 3".
class OnboardingProgressDots : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingProgressDots(QWidget *parent = nullptr);

    std::optional<int> progressIndex() const { return m_index; }
    void setProgressIndex(std::optional<int> index);
    // The dot's width now, between 7 and 24.
    qreal dotWidth(int index) const;
    bool isAnimating() const { return m_frames.isActive(); }

    static constexpr qreal dotHeight = 7;
    static constexpr qreal smallWidth = 7;
    static constexpr qreal wideWidth = 24;
    static constexpr qreal spacing = 8;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // How far the change to the current index has come, 0 to 1 (and a little past).
    double progress() const;

    std::optional<int> m_index;
    std::optional<int> m_previous;
    QElapsedTimer m_changed;
    QTimer m_frames;
};
