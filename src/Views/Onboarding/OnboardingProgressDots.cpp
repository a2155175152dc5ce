/*
 * Draws the footer's step dots and springs them from the previous step to the new one.
 * setProgressIndex records the old and new index and restarts an elapsed timer. progress() turns
 * that elapsed time into spring progress, and both dotWidth and paintEvent move from the old look
 * to the new one by it. A 60 Hz timer repaints only while a change between two shown steps runs,
 * and stops itself once progress reaches 1.
 */
#include "OnboardingProgressDots.h"

#include "Look/Palette.h"
#include "ViewModels/Onboarding/OnboardingFooter.h"
#include "Views/Onboarding/OnboardingStyle.h"
#include "WidgetKit/ContinuousShape.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr SpringMotion dotSpring{0.25, 0.85};

} // namespace

OnboardingProgressDots::OnboardingProgressDots(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingProgressDots"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_frames.setInterval(1000 / 60);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        update();
        // The check comes after update(), so the frame that reaches 1 is still drawn.
        if (progress() >= 1)
            m_frames.stop();
    });
    setVisible(false);
}

void OnboardingProgressDots::setProgressIndex(std::optional<int> index)
{
    // Setting the same index again leaves a running spring alone.
    if (index == m_index)
        return;
    m_previous = m_index;
    m_index = index;
    OnboardingFooter footer;
    footer.progressIndex = index;
    setAccessibleName(footer.progressDescription());
    setVisible(index.has_value());
    m_changed.start();
    // Only a move between two steps gets frames. With no previous step, progress() reports 1 and
    // the dots appear settled; a hidden widget needs no frames.
    if (m_previous && m_index)
        m_frames.start();
    update();
}

double OnboardingProgressDots::progress() const
{
    if (!m_previous || !m_changed.isValid())
        return 1;
    const double seconds = m_changed.nsecsElapsed() / 1e9;
    // Past the settling time this reports exactly 1, so the widths and colours land on their
    // targets.
    return seconds >= dotSpring.settlingDuration() ? 1 : dotSpring.progress(seconds);
}

qreal OnboardingProgressDots::dotWidth(int index) const
{
    const qreal target = m_index == index ? wideWidth : smallWidth;
    const qreal from = m_previous == index ? wideWidth : smallWidth;
    // Progress is not clamped here: the dot leaving the wide state goes 24 to 7, giving 15.5 at
    // 0.5 and 6.15 at an overshoot of 1.05.
    return from + (target - from) * progress();
}

QSize OnboardingProgressDots::sizeHint() const
{
    // Sized for one wide and two small dots with two gaps: 24 + 2×7 + 2×8 = 54 by 7.
    return {int(std::ceil(wideWidth + 2 * smallWidth + 2 * spacing)), int(dotHeight)};
}

void OnboardingProgressDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QColor> surfaces = OnboardingStyle::surfacesUnder(palette(), Qt::transparent);
    // The other pages' dots say how many pages there are: a quiet grey, yet one that stands out
    // on the page as much as the current page's accent, deepened (or lightened) as it must be.
    const QColor faint
            = Palette::legible(Palette::withOpacity(Palette::secondaryColor(palette()), 0.22),
                               surfaces,
                               Palette::symbolContrast);
    const QColor current
            = Palette::legible(Palette::onboardingAccent(), surfaces, Palette::symbolContrast);
    // The colour blend is clamped, unlike the widths, so an overshoot cannot carry a colour past
    // the accent or the faint grey.
    const double amount = std::clamp(progress(), 0.0, 1.0);
    qreal x = 0;
    const qreal top = (height() - dotHeight) / 2;
    for (int index = 0; index < OnboardingFooter::dotCount; ++index) {
        const qreal width = dotWidth(index);
        const qreal to = m_index == index ? 1 : 0;
        const qreal from = m_previous == index ? 1 : 0;
        const QColor color = Palette::mix(faint, current, from + (to - from) * amount);
        const QRectF dot(x, top, width, dotHeight);
        painter.fillPath(ContinuousShape::continuousRoundedRect(dot, dotHeight / 2), color);
        // Each x follows the animated widths, so the dots after a growing or shrinking one slide
        // along with it.
        x += width + spacing;
    }
}
