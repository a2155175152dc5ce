#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;
class QWindow;

// Drives one animated piece of the walkthrough: while its widget is on screen it repaints the
// widget at a capped rate, and it tells the seconds since the piece's animation began; what to
// draw is a pure function of those seconds. Under reduced motion it never ticks and the piece
// draws its still frame. Nothing ticks while the widget is hidden, while its window is
// minimised, or while the window system says no part of the window can be seen: a frame nobody
// sees costs a repaint all the same.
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

    // A clock of this many frames per second never ticks: it only tells the time of a piece
    // that moves on another clock's frames.
    static constexpr int keepsTimeOnly = 0;

    OnboardingAnimationClock(QWidget *widget, int framesPerSecond, Start start, bool reduceMotion);

    bool reducesMotion() const { return m_reduceMotion; }
    // 0 before the animation began; never negative.
    double elapsedSeconds() const;
    bool isTicking() const { return m_timer.isActive(); }
    // Off for a piece whose parts repaint themselves on `ticked`: repainting the whole piece
    // would draw its still parts every frame too.
    void setRepaintsWidget(bool repaints) { m_repaintsWidget = repaints; }

Q_SIGNALS:
    // Each frame while ticking, after the widget was asked to repaint.
    void ticked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Follows the window the widget is in now: a piece is built before it is placed in one.
    void watchWindow();
    bool isSeen() const;
    void updateTicking();

    QWidget *m_widget;
    Start m_start;
    bool m_reduceMotion;
    bool m_keepsTimeOnly;
    bool m_repaintsWidget = true;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_windowHandle;
    // Until the window system first speaks of exposure, a shown window counts as seen.
    bool m_exposed = true;
    QElapsedTimer m_began;
    QTimer m_timer;
};
