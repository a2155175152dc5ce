#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// Drives one animated piece of the walkthrough: while its widget is on screen it repaints the
// widget at a capped rate, and it tells the seconds since the piece's animation began; what to
// draw is a pure function of those seconds. Under reduced motion it never ticks and the piece
// draws its still frame. Nothing ticks while the widget is hidden.
class OnboardingAnimationClock : public QObject
{
    Q_OBJECT

public:
    enum class Start {
        // From the widget's creation, running on across hiding and showing.
        atCreation,
        // From the first time the widget is shown.
        atFirstShow,
        // Anew each time the widget is shown.
        atEveryShow,
    };

    OnboardingAnimationClock(QWidget *widget, int framesPerSecond, Start start, bool reduceMotion);

    bool reducesMotion() const { return m_reduceMotion; }
    // 0 before the animation began; never negative.
    double elapsedSeconds() const;
    bool isTicking() const { return m_timer.isActive(); }

Q_SIGNALS:
    // Each frame while ticking, after the widget was asked to repaint.
    void ticked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_widget;
    Start m_start;
    bool m_reduceMotion;
    QElapsedTimer m_began;
    QTimer m_timer;
};
