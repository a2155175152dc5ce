#pragma once

#include <QImage>
#include <QWidget>

class OnboardingAnimationClock;

// The rings that ripple out behind the welcome page's icon: three faint accent circles that
// grow and fade one after another, from the moment the field was created. Under reduced motion
// one still ring. Decorative: hidden from assistive technologies.
class QuillstemIconRippleField : public QWidget
{
    Q_OBJECT

public:
    QuillstemIconRippleField(qreal iconSize, bool reduceMotion, QWidget *parent = nullptr);

    qreal iconSize() const { return m_iconSize; }
    // 1.9 × the icon's side.
    qreal fieldSide() const;
    OnboardingAnimationClock *clock() const { return m_clock; }

    QSize sizeHint() const override;

    // Draws the moving rings `elapsed` seconds in over `frame`, cleared first, which is the
    // field's size in device pixels: what each frame puts on screen.
    static void drawFrame(QImage &frame, double elapsed, qreal iconSize);

    static constexpr int framesPerSecond = 30;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_frame;
    qreal m_iconSize;
    OnboardingAnimationClock *m_clock;
};
