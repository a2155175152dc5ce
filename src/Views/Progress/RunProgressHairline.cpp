/*
 * Draws a thin progress bar whose length follows the model's fraction at a given date. setDate
 * computes the fraction and updates the spoken percentage. When the fraction changed, it either
 * jumps m_shown straight to it while hidden or eases it there over 400 ms. The animation's
 * callback stores each value and repaints. paintEvent draws the track, then the bar from m_shown,
 * coloured by the model's current activity.
 */
#include "RunProgressHairline.h"

#include "Look/DynamicColor.h"
#include "Look/Palette.h"
#include "ViewModels/Progress/RunProgressText.h"
#include "ViewModels/Progress/RunProgressViewModel.h"
#include "Views/Progress/RunProgressColors.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int easeMilliseconds = 400;

} // namespace

RunProgressHairline::RunProgressHairline(RunProgressViewModel *model,
                                         const QString &accessibilityLabel,
                                         QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(accessibilityLabel);
    m_ease.setDuration(easeMilliseconds);
    m_ease.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_ease, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_shown = value.toDouble();
        update();
    });
    // Starts from the model's present fraction, before any tick arrives.
    setDate(model->now());
}

void RunProgressHairline::setDate(const QDateTime &date)
{
    const double fraction = m_model->progressFraction(date);
    setAccessibleDescription(RunProgressText::progressPercentText(fraction));
    // Still repaints: the tint follows the activity, which can change while the fraction stays the
    // same.
    if (fraction == m_fraction) {
        update();
        return;
    }
    m_fraction = fraction;
    m_ease.stop();
    // Off screen there is nothing to animate, so the bar will first appear at its target length.
    if (!isVisible()) {
        m_shown = fraction;
        return;
    }
    // Starts from what is drawn now, so a newer target interrupting an ease continues smoothly
    // instead of jumping back.
    m_ease.setStartValue(m_shown);
    m_ease.setEndValue(fraction);
    m_ease.start();
}

QColor RunProgressHairline::tint() const
{
    switch (m_model->activity().kind()) {
    case RunnerActivity::Kind::failed:
        return Palette::systemRed();
    case RunnerActivity::Kind::running:
        return Palette::systemGreen();
    default:
        return Palette::accentColor(palette());
    }
}

void RunProgressHairline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), RunProgressColors::hairlineTrack().resolved(palette()));
    // Clamped to the track. For example, 0.5 on a 600-point width gives a 300-point bar, and
    // values outside 0 to 1 stop at the ends.
    const QRectF bar(0, 0, width() * std::clamp(m_shown, 0.0, 1.0), height());
    if (bar.width() <= 0)
        return;
    const QColor colour = tint();
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    // Slightly lighter at the left, shading to the full tint at the bar's leading end.
    gradient.setColorAt(0, colour.lighter(115));
    gradient.setColorAt(1, colour);
    painter.fillRect(bar, gradient);
}
