#include "QuillstemIconRippleField.h"

#include "Look/Palette.h"
#include "ViewModels/Onboarding/RippleRing.h"
#include "Views/Onboarding/OnboardingAnimationClock.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The share of a pixel (a unit square) on the near side of a straight edge `distance` beyond its
// middle, for an edge whose normal has the components `a` >= `b` >= 0 (a² + b² = 1): the square
// seen along the normal is a trapezoid, so the share rises along a parabola, a line and a
// parabola again.
double edgeCoverage(double distance, double a, double b)
{
    const double half = (a + b) / 2;
    const double flat = (a - b) / 2;
    if (distance <= -half)
        return 0;
    if (distance >= half)
        return 1;
    if (b < 1e-6)
        return distance + 0.5;
    if (distance < -flat)
        return (distance + half) * (distance + half) / (2 * a * b);
    if (distance <= flat)
        return (distance + flat) / a + b / (2 * a);
    return 1 - (half - distance) * (half - distance) / (2 * a * b);
}

// Adds a ring (a circle's outline `width` wide) of `color` at `opacity` to `frame`, all in the
// frame's pixels. Each pixel takes the share of its area within the outline, its two edges taken
// as straight across the pixel: the painter's own anti-aliasing within a level or two. Written
// out rather than painted because the painter hands every large outline to its thread pool in
// pieces, and the waking and waiting costs many times the drawing, every frame.
void addRing(QImage &frame,
             QPointF center,
             double radius,
             double width,
             const QColor &color,
             double opacity)
{
    const double inner = radius - width / 2;
    const double outer = radius + width / 2;
    // Pixels that any part of the outline reaches: their middles lie within a pixel's half
    // diagonal of it.
    const double reachIn = std::max(inner - 0.71, 0.0);
    const double reachOut = outer + 0.71;
    const int top = std::max(0, int(std::floor(center.y() - reachOut)));
    const int bottom = std::min(frame.height() - 1, int(std::ceil(center.y() + reachOut)));
    const double red = color.redF() * opacity;
    const double green = color.greenF() * opacity;
    const double blue = color.blueF() * opacity;
    const auto add = [&](QRgb *line, int x, double dy) {
        const double dx = x + 0.5 - center.x();
        const double distance = std::sqrt(dx * dx + dy * dy);
        if (distance <= 0)
            return;
        const double across = std::abs(dx) / distance;
        const double along = std::abs(dy) / distance;
        const double a = std::max(across, along);
        const double b = std::min(across, along);
        const double coverage
                = edgeCoverage(outer - distance, a, b) - edgeCoverage(inner - distance, a, b);
        if (coverage <= 0)
            return;
        const double share = std::min(coverage, 1.0);
        const int alpha = int(share * opacity * 255 + 0.5);
        if (alpha <= 0)
            return;
        const QRgb source = qRgba(int(share * red * 255 + 0.5),
                                  int(share * green * 255 + 0.5),
                                  int(share * blue * 255 + 0.5),
                                  alpha);
        const QRgb target = line[x];
        if (qAlpha(target) == 0) {
            line[x] = source;
            return;
        }
        const int keep = 255 - alpha;
        line[x] = qRgba(qRed(source) + (qRed(target) * keep + 127) / 255,
                        qGreen(source) + (qGreen(target) * keep + 127) / 255,
                        qBlue(source) + (qBlue(target) * keep + 127) / 255,
                        alpha + (qAlpha(target) * keep + 127) / 255);
    };
    for (int y = top; y <= bottom; ++y) {
        const double dy = y + 0.5 - center.y();
        if (std::abs(dy) > reachOut)
            continue;
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        const double outerHalf = std::sqrt(reachOut * reachOut - dy * dy);
        const double innerHalf
                = std::abs(dy) < reachIn ? std::sqrt(reachIn * reachIn - dy * dy) : 0.0;
        const int farLeft = std::max(0, int(std::floor(center.x() - outerHalf)));
        const int nearLeft = std::min(frame.width() - 1, int(std::ceil(center.x() - innerHalf)));
        const int nearRight = std::max(0, int(std::floor(center.x() + innerHalf)));
        const int farRight = std::min(frame.width() - 1, int(std::ceil(center.x() + outerHalf)));
        for (int x = farLeft; x <= nearLeft; ++x)
            add(line, x, dy);
        for (int x = std::max(nearRight, nearLeft + 1); x <= farRight; ++x)
            add(line, x, dy);
    }
}

} // namespace

QuillstemIconRippleField::QuillstemIconRippleField(qreal iconSize,
                                                   bool reduceMotion,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_iconSize(iconSize)
    , m_clock(new OnboardingAnimationClock(
              this, framesPerSecond, OnboardingAnimationClock::Start::atCreation, reduceMotion))
{
    setObjectName(QStringLiteral("onboardingRippleField"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    const int side = int(std::ceil(fieldSide()));
    setFixedSize(side, side);
}

qreal QuillstemIconRippleField::fieldSide() const
{
    return RippleRing::fieldFactor * m_iconSize;
}

QSize QuillstemIconRippleField::sizeHint() const
{
    const int side = int(std::ceil(fieldSide()));
    return {side, side};
}

void QuillstemIconRippleField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPointF center(width() / 2.0, height() / 2.0);
    if (m_clock->reducesMotion()) {
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal diameter = RippleRing::stillDiameter(m_iconSize);
        // The whole drawing is scaled, the stroke included.
        painter.setPen(QPen(
                Palette::withOpacity(Palette::onboardingAccent(), RippleRing::stillStrokeOpacity),
                RippleRing::strokeWidth * RippleRing::stillScale));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(center, diameter / 2, diameter / 2);
        return;
    }
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (m_frame.size() != pixels || m_frame.devicePixelRatio() != ratio) {
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_frame.setDevicePixelRatio(ratio);
    }
    drawFrame(m_frame, m_clock->elapsedSeconds(), m_iconSize);
    painter.drawImage(0, 0, m_frame);
}

void QuillstemIconRippleField::drawFrame(QImage &frame, double elapsed, qreal iconSize)
{
    frame.fill(Qt::transparent);
    const qreal ratio = frame.devicePixelRatio();
    const QPointF center(frame.width() / 2.0, frame.height() / 2.0);
    for (const RippleRing &ring : RippleRing::at(elapsed, iconSize)) {
        addRing(frame,
                center,
                ring.diameter / 2 * ratio,
                RippleRing::strokeWidth * ratio,
                Palette::onboardingAccent(),
                RippleRing::strokeOpacity * ring.layerOpacity);
    }
}
