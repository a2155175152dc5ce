#pragma once

#include "ViewModels/Onboarding/SpringMotion.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

// The edge a new page of the walkthrough comes in from.
enum class OnboardingTransitionEdge { top, leading, bottom, trailing };

// Where the walkthrough's pages show, one at a time, filling the area and clipped to it. A new
// page moves in from an edge while it fades in, on a spring; the page it replaces only fades out,
// and is deleted when the change has settled. Without a spring the new page simply replaces the
// old one. The area asks for the current page's least size.
class OnboardingPageArea : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingPageArea(QWidget *parent = nullptr);

    // Takes the page.
    void setPage(QWidget *page, OnboardingTransitionEdge edge, std::optional<SpringMotion> spring);
    QWidget *page() const { return m_page; }
    bool isTransitioning() const { return m_frames.isActive(); }
    // Jumps to the end of a running change.
    void finishTransition();
    // Where a change's frames read the time (the steady clock unless set): what a frame shows is
    // a function of the time since the change began, which a test can then hold still.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(Clock now) { m_now = std::move(now); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void step();
    QPoint startOffset() const;

    QPointer<QWidget> m_page;
    QPointer<QWidget> m_leaving;
    OnboardingTransitionEdge m_edge = OnboardingTransitionEdge::trailing;
    SpringMotion m_spring;
    Clock m_now = [] {
        return std::chrono::steady_clock::now();
    };
    std::chrono::steady_clock::time_point m_began;
    QTimer m_frames;
};
