#pragma once

#include <QWidget>

class OnboardingAnimationClock;
class QuillstemIconRippleField;

// The welcome page's application icon: a frosted plate with the application's icon that floats
// gently up and down (3 points each way, 1.8 s) while rings ripple out behind it. Under reduced
// motion the plate rests and one still ring shows. The widget is as large as the ring field, so
// that the rings are not cut; the plate's stack is 1.75 × size in the middle of it.
class AnimatedQuillstemIcon : public QWidget
{
    Q_OBJECT

public:
    AnimatedQuillstemIcon(qreal size, bool reduceMotion, QWidget *parent = nullptr);

    qreal iconSize() const { return m_size; }
    QuillstemIconRippleField *rippleField() const { return m_field; }
    // The plate with its shadow: it reaches past the plate on every side.
    QWidget *plate() const;
    // Where the plate itself stands now.
    QRect plateGeometry() const;
    // The plate's vertical offset from its resting place now: 0 under reduced motion.
    qreal plateOffset() const;
    // How many times the plate's shadow was made: once per look of the plate.
    int plateShadowBlurCount() const;

    // The stack's side (1.75 × size), the plate's corner radius (0.225 × size) and the side of
    // the image on it (0.82 × size).
    static qreal stackSide(qreal size) { return 1.75 * size; }
    static qreal plateCornerRadius(qreal size) { return 0.225 * size; }
    static qreal imageSide(qreal size) { return 0.82 * size; }
    static constexpr qreal shadowRadius = 18;
    static constexpr qreal shadowOffset = 9;

private:
    class Plate;

    void placePlate();

    qreal m_size;
    QuillstemIconRippleField *m_field;
    Plate *m_plate;
    OnboardingAnimationClock *m_clock;
};
