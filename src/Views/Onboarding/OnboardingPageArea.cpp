#include "OnboardingPageArea.h"

#include <QGraphicsOpacityEffect>

#include <algorithm>

namespace {

void setOpacity(QWidget *widget, qreal opacity)
{
    if (!widget)
        return;
    opacity = std::clamp(opacity, 0.0, 1.0);
    // At full opacity the fade would draw the page straight onto the painter it was given, still
    // open on the window, and a shadow in the page would then open a second painter there and
    // lose its card: a page at full opacity goes without the fade, as Qt judges "full".
    if (qFuzzyCompare(opacity, 1.0)) {
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

OnboardingPageArea::OnboardingPageArea(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingPageArea"));
    m_frames.setInterval(1000 / 60);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &OnboardingPageArea::step);
}

void OnboardingPageArea::setPage(QWidget *page,
                                 OnboardingTransitionEdge edge,
                                 std::optional<SpringMotion> spring)
{
    finishTransition();
    m_leaving = m_page;
    m_page = page;
    m_edge = edge;
    // No smaller than the page can be drawn: where the window is smaller still, the area scrolls.
    setMinimumSize(page->minimumSizeHint());
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    page->raise();
    if (!spring || !m_leaving) {
        if (m_leaving) {
            m_leaving->hide();
            m_leaving->deleteLater();
        }
        m_leaving = nullptr;
        return;
    }
    m_spring = *spring;
    m_began = m_now();
    step();
    m_frames.start();
}

void OnboardingPageArea::finishTransition()
{
    if (!m_frames.isActive())
        return;
    m_frames.stop();
    if (m_leaving) {
        m_leaving->hide();
        m_leaving->deleteLater();
    }
    m_leaving = nullptr;
    if (m_page) {
        m_page->setGraphicsEffect(nullptr);
        m_page->move(0, 0);
    }
}

void OnboardingPageArea::resizeEvent(QResizeEvent *)
{
    if (m_page)
        m_page->setGeometry(rect());
    if (m_leaving)
        m_leaving->setGeometry(rect());
}

QPoint OnboardingPageArea::startOffset() const
{
    switch (m_edge) {
    case OnboardingTransitionEdge::top:
        return {0, -height()};
    case OnboardingTransitionEdge::leading:
        return {-width(), 0};
    case OnboardingTransitionEdge::bottom:
        return {0, height()};
    case OnboardingTransitionEdge::trailing:
        break;
    }
    return {width(), 0};
}

void OnboardingPageArea::step()
{
    const double seconds = std::chrono::duration<double>(m_now() - m_began).count();
    if (seconds >= m_spring.settlingDuration()) {
        finishTransition();
        return;
    }
    const double progress = m_spring.progress(seconds);
    const QPoint offset = startOffset();
    if (m_page) {
        m_page->move(qRound(offset.x() * (1 - progress)), qRound(offset.y() * (1 - progress)));
        setOpacity(m_page, progress);
    }
    setOpacity(m_leaving, 1 - progress);
}
